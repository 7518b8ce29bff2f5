// The start description handed to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EngineProject {
public:
  // `dossier` is taken relative to the executable's own folder (here "data"), never to the
  // current directory; an absolute folder is kept as it is.
  explicit EngineProject(const std::wstring& dossier);

  // In the order the engine takes them.
  std::wstring dossierAssets;         // <dossier>\assets
  std::wstring fichierIcu;            // <dossier>\icudtl.dat
  std::wstring fichierApp;            // <dossier>\app.so (a Windows library under that name)
  std::string pointEntree;            // empty: the default entry
  std::vector<std::string> arguments; // UTF-8, empty until the entry sets them
  std::int32_t reglages[4] = {0, 0, 0, 0};
  std::int8_t reglage8 = 0;
};

// The folder of the running executable (from GetModuleFileNameW), without a trailing "\".
std::wstring DossierExecutable();
