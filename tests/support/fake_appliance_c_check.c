/* The fake appliance's C header compiles as C99 on its own. */
#include "support/fake_appliance_c.h"

int fake_appliance_header_is_c(void) {
  fake_appliance_header header = {0};
  return (int)sizeof(header) + (int)FAKE_APPLIANCE_COMPRESS + (int)FAKE_APPLIANCE_EACH_BYTE;
}
