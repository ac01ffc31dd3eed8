// Entity references and base64 of the XML document.
#include <cstring>

#include "foundation/xml_document.h"
#include "foundation/xml_entity_table.h"
#include "foundation/xml_utf.h"
#include "platform/code_page.h"

namespace {

// The character entities of HTML 4.01 and apos, 130 buckets by the sum of
// the name's bytes; each entry is one digit of name length, four of code
// point, the name (exact case).
constexpr int kEntityBuckets = 130;
// The position of a string is its bucket number, so empty strings must stay in place and a new
// entry must go into the bucket of its own byte sum, or the lookup misses it. For "lt" the sum is
// 108 + 116 = 224, and 224 % 130 = 94; its entry 20060lt reads as length 2, code point 60.
const char* const kEntities[kEntityBuckets] = {
    "60248oslash60249ugrave",
    "58968lceil50969omega60253yacute",
    "50948delta50238icirc68472weierp",
    "48659dArr40185sup1",
    "68970lfloor40178sup2",
    "50222THORN60164curren50954kappa58212mdash40179sup3",
    "59830diams58211ndash",
    "40921Iota48660hArr68855otimes58969rceil",
    "50244ocirc50339oelig58482trade",
    "40196Auml50229aring50963sigma",
    "50180acute68971rfloor50732tilde",
    "48656lArr68249lsaquo",
    "58734infin68201thinsp",
    "40203Euml50161iexcl",
    "40918Zeta50952theta50251ucirc",
    "58254oline",
    "30935Chi58260frasl68727lowast",
    "40207Iuml59827clubs60191iquest48658rArr68250rsaquo",
    "58629crarr50181micro",
    "58222bdquo",
    "48657uArr",
    "60177plusmn58242prime",
    "30919Eta40946beta",
    "40214Ouml",
    "",
    "",
    "50171laquo50215times",
    "40710circ",
    "49001lang",
    "30934Phi40220Uuml58220ldquo40175macr",
    "40182para50163pound48476real",
    "",
    "58713notin50187raquo",
    "40376Yuml48773cong50223szlig50978upsih",
    "58776asymp58801equiv49002rang58218sbquo",
    "48595darr40402fnof58221rdquo50254thorn",
    "40162cent58722minus",
    "30929Rho58707exist40170ordf",
    "30932Tau",
    "58709empty48596harr40953iota",
    "30936Psi",
    "40228auml48226bull40167sect48838sube",
    "",
    "48592larr58853oplus",
    "30176deg58216lsquo40186ordm",
    "40039apos40235euml48712isin40160nbsp",
    "40950zeta",
    "38743and48195emsp48719prod",
    "38745cap30967chi48194ensp",
    "40239iuml48706part48869perp48594rarr",
    "38736ang48836nsub58217rsquo",
    "",
    "48901sdot48593uarr",
    "40169copy48364euro",
    "30951eta",
    "20928Pi40246ouml48839supe",
    "",
    "60923Lambda",
    "30038amp30174reg",
    "48733prop",
    "50198AElig60199Ccedil",
    "30240eth30966phi40252uuml",
    "",
    "20926Xi",
    "20924Mu",
    "20925Nu40255yuml",
    "68225Dagger",
    "40034quot48204zwnj",
    "38746cup68756there4",
    "30961rho38764sim",
    "38834sub30964tau",
    "38747int38206lrm38207rlm",
    "30968psi30165yen",
    "",
    "50338OElig28805ge30168uml",
    "60193Aacute60195Atilde30982piv",
    "",
    "70927Omicron30172not",
    "60192Agrave",
    "60201Eacute28804le",
    "70917Epsilon30173shy",
    "39674loz28800ne38721sum",
    "60200Egrave",
    "60205Iacute",
    "38835sup",
    "28715ni",
    "60204Igrave",
    "20960pi38205zwj",
    "60209Ntilde",
    "60211Oacute60213Otilde20062gt60955lambda",
    "",
    "",
    "50194Acirc60210Ograve60231ccedil",
    "50915Gamma",
    "60352Scaron20060lt",
    "30208ETH60218Uacute28744or20958xi",
    "50913Alpha50202Ecirc70933Upsilon20956mu",
    "20957nu",
    "60216Oslash60217Ugrave68224dagger",
    "50937Omega60221Yacute80977thetasym",
    "50916Delta50206Icirc",
    "",
    "",
    "50922Kappa78501alefsym",
    "",
    "",
    "50212Ocirc",
    "50197Aring50931Sigma60225aacute60227atilde",
    "",
    "60247divide70959omicron",
    "60224agrave",
    "60233eacute60962sigmaf",
    "50920Theta50219Ucirc70949epsilon",
    "",
    "60232egrave",
    "60237iacute",
    "",
    "",
    "68230hellip60236igrave",
    "58243Prime60166brvbar",
    "40914Beta68704forall58711nabla60241ntilde69824spades",
    "60189frac1260183middot60243oacute60245otilde",
    "",
    "50184cedil60188frac14",
    "50226acirc50230aelig60242ograve",
    "60190frac3450947gamma58465image58730radic",
    "60353scaron",
    "69829hearts60250uacute",
    "50945alpha50234ecirc70965upsilon",
    "68240permil",
};

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Length of a well-formed reference at text[0] == '&' (through its ";"),
// or 0.
size_t ReferenceLength(const char* text, size_t n) {
  // The shortest reference has three bytes, such as "&a;".
  if (n < 3) return 0;
  unsigned char c = static_cast<unsigned char>(text[1]);
  // "#" is accepted only in this place. The test is one of form: a name missing from the entity
  // table passes, and digits after "#" are not checked against a base.
  if (!(IsLetter(c) || c == '#' || c == '_' || c == ':' || c > 0x7F)) return 0;
  for (size_t i = 2; i < n; ++i) {
    c = static_cast<unsigned char>(text[i]);
    if (c == ';') return i + 1;
    if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == ':' || c == '-' || c == '.' || c > 0x7F)) return 0;
  }
  return 0;
}

}  // namespace

int32_t XmlEntityCodePoint(const char* name, size_t length) {
  unsigned sum = 0;
  // The cast keeps bytes above 0x7F from being added as negative numbers where char is signed.
  for (size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(name[i]);
  for (const char* e = kEntities[sum % kEntityBuckets]; *e;) {
    size_t n = static_cast<size_t>(e[0] - '0');
    // Comparing lengths first keeps memcmp inside the entry, and keeps a name from matching the
    // beginning of a longer one. Case matters: "Dagger" and "dagger" are separate entries.
    if (n == length && memcmp(e + 5, name, length) == 0)
      return (e[1] - '0') * 1000 + (e[2] - '0') * 100 + (e[3] - '0') * 10 + (e[4] - '0');
    // Five digits of header plus the name lead to the next entry; the string's terminator ends the
    // bucket.
    e += 5 + n;
  }
  // 0 means an unknown name, which DecodeEntities leaves in the text as it stands.
  return 0;
}

size_t XmlEntityCount() {
  size_t count = 0;
  for (const char* bucket : kEntities)
    for (const char* e = bucket; *e; e += 5 + (e[0] - '0')) ++count;
  return count;
}

std::string CXmlDocument::EncodeEntities(const std::string& text, uint32_t flags) {
  std::string out;
  size_t n = text.size();
  out.reserve(n + 7 + n / 10);
  bool attribute = (flags & kEditAttributeValue) != 0;
  bool keep = (flags & kEditKeepReferences) != 0;
  const char* t = text.data();
  for (size_t i = 0; i < n;) {
    char c = t[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // A multi-byte character is copied as a unit, so its later bytes never reach the switch and
      // cannot be taken for markup.
      size_t k = platform::CharLength(t + i, n - i);
      out.append(t + i, k);
      i += k;
      continue;
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': {
        // With kEditKeepReferences "&lt;" passes unchanged; without it the result is "&amp;lt;". A
        // lone "&", as in "a & b", has reference length 0 and is escaped either way.
        size_t ref = keep ? ReferenceLength(t + i, n - i) : 0;
        if (ref) {
          out.append(t + i, ref);
          i += ref;
          // This continues the for loop and skips the ++i below, since i already stands after the
          // reference.
          continue;
        }
        out += "&amp;";
        break;
      }
      // Quotes are escaped for attribute values only; in element content they stay readable.
      case '\'': out += attribute ? "&apos;" : "'"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
    ++i;
  }
  return out;
}

// The test for null comes before strlen, which must not be given a null pointer.
std::string CXmlDocument::DecodeEntities(const char* text) { return DecodeEntities(text, text ? strlen(text) : 0); }

std::string CXmlDocument::DecodeEntities(const char* text, size_t length) {
  std::string out;
  if (!text) return out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    char c = text[i];
    if (c != '&') {
      size_t k = static_cast<unsigned char>(c) >= 0x80 ? platform::CharLength(text + i, length - i) : 1;
      out.append(text + i, k);
      i += k;
      continue;
    }
    // Up to 9 bytes to the ";", none above 0x7F.
    size_t semicolon = 0;
    // Nine bytes suffice for the longest name in the table, "&thetasym;", and for the highest code
    // point in either form, "&#1114111;" or "&#x10FFFF;". The limit also keeps a stray "&" from
    // scanning far ahead.
    for (size_t j = 1; j <= 9 && i + j < length; ++j) {
      unsigned char b = static_cast<unsigned char>(text[i + j]);
      if (b > 0x7F) break;
      if (b == ';') {
        semicolon = j;
        break;
      }
    }
    uint32_t cp = 0;
    // A semicolon directly after "&" leaves no body, so "&;" stays as it is.
    if (semicolon > 1) {
      const char* body = text + i + 1;
      size_t body_length = semicolon - 1;
      if (body[0] == '#') {
        bool hex = body_length > 1 && (body[1] == 'x' || body[1] == 'X');
        // Digits begin after "#" or "#x". The search limit leaves at most seven decimal or six
        // hexadecimal digits, so cp cannot overflow 32 bits.
        for (size_t k = hex ? 2 : 1; k < body_length; ++k) {
          unsigned char d = static_cast<unsigned char>(body[k]);
          int v = IsDigit(d)                    ? d - '0'
                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                : -1;
          if (v < 0) break;
          cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        }
      } else {
        cp = static_cast<uint32_t>(XmlEntityCodePoint(body, body_length));
      }
    }
    // 0 covers unknown names and references without digits; values above 0x10FFFF lie outside
    // Unicode. Both fall through to the literal "&".
    if (cp != 0 && cp <= 0x10FFFF) {
      char16_t units[2];
      size_t m = xml::Utf16Units(cp, units);
      char bytes[5];
      bool lost = false;
      size_t k = platform::WideCharToMultiByte(0, units, m, bytes, sizeof(bytes), &lost);
      // A character that the conversion cannot represent keeps its reference, so the information
      // is not lost from the text.
      if (k > 0 && !lost) {
        out.append(bytes, k);
        // Moving past the whole reference means decoded output is not read again: "&amp;lt;"
        // becomes "&lt;", not "<".
        i += semicolon + 1;
        continue;
      }
    }
    // Only the "&" is emitted here; the bytes after it go through the loop as ordinary text.
    out += '&';
    ++i;
  }
  return out;
}

std::string CXmlDocument::EncodeBase64(const uint8_t* bytes, size_t count) {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t n = count / 3 + count + 3;
  out.reserve(n + (n / 64) * 2 + 4);
  // The result begins with a line break, and for empty input that is all of it.
  out += "\r\n";
  if (!bytes || count < 1) return out;
  size_t line = 0;
  for (size_t i = 0; i < count; i += 3) {
    size_t group = count - i < 3 ? count - i : 3;
    // Up to three bytes fill 24 bits from the top and are read out as four 6-bit symbols; absent
    // bytes count as zero. The two bytes 4D 61 give v = 0x4D6100 and the output "TWE=".
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (group > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (group > 2) v |= bytes[i + 2];
    out += kSymbols[(v >> 18) & 63];
    out += kSymbols[(v >> 12) & 63];
    out += group > 1 ? kSymbols[(v >> 6) & 63] : '=';
    out += group > 2 ? kSymbols[v & 63] : '=';
    line += 4;
    // A line holds 64 symbols, that is 48 bytes. A padded group also closes its line, while a full
    // last group on a shorter line gets no break: 4 bytes end with one, 3 bytes do not.
    if (line >= 64 || group < 3) {
      out += "\r\n";
      line = 0;
    }
  }
  return out;
}

size_t CXmlDocument::DecodeBase64(const std::string& text, uint8_t* out, size_t size) {
  // A size of 0 asks for a buffer size and leaves out untouched. The figure is an upper bound that
  // also counts line breaks and padding: 8 characters give 9, though they decode to at most 6
  // bytes.
  if (size == 0) return text.size() / 4 * 3 + 3;
  if (!out) return 0;
  size_t written = 0;
  uint32_t group = 0;
  int symbols = 0;
  int paddings = 0;
  bool padded = false;  // a padded group ends the data
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    // Only line breaks may follow a padded group; anything else rejects the whole text.
    if (padded) return 0;
    int v = 0;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=')
      ++paddings;
    // Padding shifts in six zero bits, so the real symbols of the group end up in their proper
    // places.
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++symbols < 4) continue;
    // One "=" keeps two bytes, two keep one. "TWE=" collects 0x4D6100 and yields 4D 61.
    size_t keep = paddings >= 3 ? 0 : static_cast<size_t>(3 - paddings);
    // Checked before the copy, so out is not overrun. The result is 0 even though earlier groups
    // are already in the buffer.
    if (written + keep > size) return 0;
    uint8_t three[3] = {static_cast<uint8_t>(group >> 16), static_cast<uint8_t>(group >> 8),
                        static_cast<uint8_t>(group)};
    memcpy(out + written, three, keep);
    written += keep;
    padded = paddings > 0;
    group = 0;
    symbols = 0;
    paddings = 0;
  }
  // Symbols of an incomplete last group are neither written nor counted.
  return written;
}
