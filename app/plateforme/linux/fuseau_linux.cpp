#include "plateforme/fuseau.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

constexpr const char* _FICHIER = "/etc/localtime";
constexpr const char* _TZ = ":/etc/localtime";

// What identifies the zone file: the link and the file it leads to.
struct _Empreinte {
  bool lien = false;
  bool fichier = false;
  struct stat l {};
  struct stat f {};

  static _Empreinte lire()
  {
    _Empreinte e;
    e.lien = ::lstat(_FICHIER, &e.l) == 0;
    e.fichier = ::stat(_FICHIER, &e.f) == 0;
    return e;
  }

  static bool meme(const struct stat& a, const struct stat& b)
  {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
  }

  bool operator==(const _Empreinte& o) const
  {
    return lien == o.lien && fichier == o.fichier && (!lien || meme(l, o.l)) && (!fichier || meme(f, o.f));
  }
};

std::int64_t _maintenant()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

void plateforme::suivreFuseauLocal()
{
  static std::atomic<std::int64_t> prochaine{0};
  const std::int64_t t = _maintenant();
  if (t < prochaine.load(std::memory_order_relaxed)) {
    return;
  }
  static std::mutex verrou;
  static bool suivi = false;
  static _Empreinte empreinte;
  const std::lock_guard<std::mutex> garde(verrou);
  if (t < prochaine.load(std::memory_order_relaxed)) {
    return;
  }
  static bool premiere = true;
  if (premiere) {
    premiere = false;
    if (std::getenv("TZ") != nullptr) {
      prochaine.store(INT64_MAX, std::memory_order_relaxed); // the user's own zone: left alone
      return;
    }
    // With TZ unset the C library reads the file and remembers it under this very name: pinning TZ
    // to it changes no result, and the next conversions no longer look at the file.
    ::tzset();
    empreinte = _Empreinte::lire();
    ::setenv("TZ", _TZ, 1);
    suivi = true;
  } else if (suivi) {
    const _Empreinte e = _Empreinte::lire();
    if (!(e == empreinte)) {
      // The zone changed: read again with TZ unset, then pinned again.
      empreinte = e;
      ::unsetenv("TZ");
      ::tzset();
      ::setenv("TZ", _TZ, 1);
    }
  }
  prochaine.store(t + 1000000000, std::memory_order_relaxed);
}
