// The local time zone as the C library reads it, kept without a file-system check per date.
#pragma once

namespace plateforme {

// To call before converting dates to or from local time. Where TZ is unset, the C library looks
// at the zone file at every conversion; this pins TZ to that same file and looks at the file
// itself at most once a second, so that a change of the system's zone is still followed. A TZ
// set by the user is left as it is. Elsewhere it does nothing.
void suivreFuseauLocal();

} // namespace plateforme
