// Opens links, files and folders with the user's default application. One launcher for the
// process, which a test replaces with a recording one.
#pragma once

#include <QUrl>

class Lanceur {
public:
  virtual ~Lanceur() = default;

  // Opens a file or folder link (file:), an http/https link with a host, or a telephone number
  // (tel:), with the user's default application, outside the client. Anything else is refused. Answers false when
  // refused or when the system could not open it.
  virtual bool ouvrir(const QUrl& adresse);

  // The launcher in use: the one installed, else the system's.
  static Lanceur& courant();
  // Installs a launcher (null: the system's again); answers the one it replaces.
  static Lanceur* installer(Lanceur* lanceur);

  // A local file or folder link, an http/https link with a host, or a telephone number.
  static bool estPermis(const QUrl& adresse);
  // A "tel:" address whose number is digits and "+" only, at least one digit.
  static bool estTelephone(const QUrl& adresse);
  // An http or https link with a host.
  static bool estLienWeb(const QUrl& adresse);
};
