/*
 * Keeps one process-wide provider pointer that is not owned: whoever installs a provider must keep
 * it alive until it is replaced.
 */
#include "plateforme/systeme.h"

namespace {

InfosSysteme*& _installe()
{
  static InfosSysteme* infos = nullptr;
  return infos;
}

} // namespace

InfosSysteme& InfosSysteme::courant()
{
  static InfosSysteme systeme;
  InfosSysteme* installe = _installe();
  return installe ? *installe : systeme;
}

InfosSysteme* InfosSysteme::installer(InfosSysteme* infos)
{
  InfosSysteme* precedent = _installe();
  _installe() = infos;
  return precedent;
}
