// The public header compiles as C++, alone and warning-free.
#include "kestro_sdk.h"

int kestro_header_cxx_compiles();
int kestro_header_cxx_compiles() { return static_cast<int>(sizeof(qbx_sdk_t*)); }
