/* The public header compiles as C, alone and warning-free. */
#include "kestro_sdk.h"

int kestro_header_c_compiles(void);
int kestro_header_c_compiles(void) { return (int)sizeof(qbx_sdk_t*); }
