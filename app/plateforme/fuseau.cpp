#include "plateforme/fuseau.h"

#ifdef _WIN32
// The Windows C library reads the zone from the system itself.
void plateforme::suivreFuseauLocal() {}
#endif
