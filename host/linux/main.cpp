// The Linux executable: loads data/libapp.so from its own folder and lets it open the window,
// with the same start description and window rules as the Windows executable.
#include "coquille/moteur.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The folder comes from the running binary, not from argv[0] or the current directory, so a start
// through PATH or a symbolic link still finds data/. An empty text means the link could not be
// read.
std::string dossierExecutable()
{
  char chemin[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", chemin, sizeof chemin - 1);
  if (n <= 0)
    return {};
  std::string s(chemin, static_cast<size_t>(n));
  // For example, "/opt/tenzal/tenzal" gives "/opt/tenzal".
  return s.substr(0, s.find_last_of('/'));
}

// An unknown name gives a null pointer; main tests all five before it calls one.
template <typename F> F symbole(void* bibliotheque, const char* nom)
{
  return reinterpret_cast<F>(dlsym(bibliotheque, nom));
}

} // namespace

int main(int argc, char** argv)
{
  const std::string dossier = dossierExecutable();
  if (dossier.empty()) {
    std::fprintf(stderr, "Tenzal : dossier de l’exécutable introuvable.\n");
    return 1;
  }
  const std::string data = dossier + "/data";
  const std::string app = data + "/libapp.so";
  // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the load with a
  // message rather than ending the program at a later call.
  void* bibliotheque = dlopen(app.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!bibliotheque) {
    std::fprintf(stderr, "Tenzal : impossible de charger %s : %s\n", app.c_str(), dlerror());
    return 1;
  }
  auto creer = symbole<decltype(&tz_controleur_creer)>(bibliotheque, "tz_controleur_creer");
  auto moteur = symbole<decltype(&tz_controleur_moteur)>(bibliotheque, "tz_controleur_moteur");
  auto vue = symbole<decltype(&tz_controleur_vue)>(bibliotheque, "tz_controleur_vue");
  auto executer = symbole<decltype(&tz_controleur_executer)>(bibliotheque, "tz_controleur_executer");
  auto detruire = symbole<decltype(&tz_controleur_detruire)>(bibliotheque, "tz_controleur_detruire");
  if (!creer || !moteur || !vue || !executer || !detruire) {
    std::fprintf(stderr, "Tenzal : interface du moteur incomplète dans %s\n", app.c_str());
    return 1;
  }

  const std::string assets = data + "/assets";
  const std::string icu = data + "/icudtl.dat";
  std::vector<const char*> arguments;
  // The program's own name is left out: with two words after it, argc is 3 and two arguments are
  // passed.
  for (int i = 1; i < argc; ++i)
    arguments.push_back(argv[i]);
  // The values are positional and must keep the order of the fields in TzProprietes. The pointers
  // refer to locals of main and to argv, which outlive the controller.
  const TzProprietes proprietes{assets.c_str(),
                                icu.c_str(),
                                app.c_str(),
                                "",
                                static_cast<int>(arguments.size()),
                                arguments.data(),
                                {0, 0, 0, 0},
                                0};

  TzControleur* controleur = creer(1280, 800, &proprietes);
  if (!controleur || !moteur(controleur) || !vue(controleur)) {
    std::fprintf(stderr, "Tenzal n'a pas pu démarrer l'affichage.\n");
    detruire(controleur);
    return 1;
  }
  const TzFenetre fenetre{"Tenzal", 40, 40, 1280, 800, 900, 600};
  const int code = executer(controleur, &fenetre);
  detruire(controleur);
  return code;
}
