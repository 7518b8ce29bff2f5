// What the platform tells about the computer and the running executable. One provider for the
// process, which a test replaces (a slow or unknown computer name, another version).
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class InfosSysteme {
public:
  virtual ~InfosSysteme() = default;

  // The computer's name (its host name); absent when unknown. Answers at once: a caller that
  // limits the wait does it itself.
  virtual QCoro::Task<std::optional<QString>> nomOrdinateur();
  // The operating system's version text. On Windows it ends with "(Build <number>)".
  virtual QString versionSysteme();
  // The full path of the running executable.
  virtual QString cheminExecutable();
  // The executable's version ("1.28.0"), without the build number; absent when unknown.
  virtual QCoro::Task<std::optional<QString>> versionExecutable();

  // The provider in use: the one installed, else the platform's.
  static InfosSysteme& courant();
  // Installs a provider (null: the platform's again); answers the one it replaces.
  static InfosSysteme* installer(InfosSysteme* infos);
};
