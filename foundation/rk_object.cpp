/*
 * Fixes the read flag for an object's two virtual serialise methods, true in the reading helpers
 * and false in the writing ones.
 */
#include "foundation/rk_object.h"

// A class that does not override this leaves the parameter set untouched in both directions.
void CRKObject::SerializeParameters(CParameters&, bool) {}

CRKBuffer& ReadObject(CRKBuffer& buffer, CRKObject& object) {
  object.SerializeBinary(buffer, true);
  return buffer;
}

CRKBuffer& WriteObject(CRKBuffer& buffer, CRKObject& object) {
  object.SerializeBinary(buffer, false);
  return buffer;
}

CParameters& ReadObjectParameters(CParameters& parameters, CRKObject& object) {
  object.SerializeParameters(parameters, true);
  return parameters;
}

CParameters& WriteObjectParameters(CParameters& parameters, CRKObject& object) {
  object.SerializeParameters(parameters, false);
  return parameters;
}
