// CRKObject: root of every data object of the library. One operation per
// serialisation reads or writes (chosen by a flag), so the order of the
// fields is written down once. The type name is a static text owned by the
// derived class ("logitem", ...); objects allocate nothing for it.
// An object belongs to whoever created it or to the container holding it.
#pragma once

class CRKBuffer;
class CParameters;

class CRKObject {
 public:
  explicit CRKObject(const char* type_name) : type_name_(type_name) {}
  virtual ~CRKObject() = default;

  // Reads the object at the buffer's cursor when read is true, else writes it.
  virtual void SerializeBinary(CRKBuffer& buffer, bool read) = 0;
  // The same with a parameter set; writers choose keys by its field mask.
  virtual void SerializeParameters(CParameters& parameters, bool read);

  const char* GetTypeName() const { return type_name_; }

 protected:
  CRKObject(const CRKObject&) = default;
  CRKObject& operator=(const CRKObject&) = default;

 private:
  const char* type_name_;
};

// Each returns its first argument so that calls chain.
CRKBuffer& ReadObject(CRKBuffer& buffer, CRKObject& object);
CRKBuffer& WriteObject(CRKBuffer& buffer, CRKObject& object);
CParameters& ReadObjectParameters(CParameters& parameters, CRKObject& object);
CParameters& WriteObjectParameters(CParameters& parameters, CRKObject& object);
