/* The version of the Kestro SDK these headers belong to, for checks at
 * compile time (#if QBX_SDK_VERSION_MAJOR >= 2). The shared object's SONAME
 * carries the major version. Included by kestro_sdk.h. */
#ifndef KESTRO_SDK_VERSION_H
#define KESTRO_SDK_VERSION_H

/* Incompatible interface changes raise the major version. */
#define QBX_SDK_VERSION_MAJOR 1
/* Compatible additions raise the minor version. */
#define QBX_SDK_VERSION_MINOR 0
/* Fixes that leave the interface as it is raise the patch version. */
#define QBX_SDK_VERSION_PATCH 0
/* The three as text: "major.minor.patch". */
#define QBX_SDK_VERSION_TEXT "1.0.0"

#endif /* KESTRO_SDK_VERSION_H */
