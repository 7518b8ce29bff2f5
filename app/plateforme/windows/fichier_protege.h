// The secure store's file on Windows, in plain Win32: secure_storage.dat in the roaming
// application data, under the executable's company and product names, holding the bytes that the
// data protection of the current user makes of the stored text.
#pragma once

#include <optional>
#include <string>

namespace fichierprotege {

enum class Etat {
  Ok,
  Absent,   // no file: nothing stored
  Corrompu, // the file could not be unprotected (or is far too big to be ours); it has been deleted
  Echec,    // any other failure (folder unknown, input/output)
};

struct Resultat {
  Etat etat = Etat::Ok;
  std::string octets;  // the unprotected bytes, when Ok
  std::wstring raison; // French, when not Ok
};

// A name with each of the nine characters that Windows refuses in file names replaced by "_".
std::wstring nomPermis(std::wstring nom);

// The folder of the file: <roaming application data>\<company>\<product>; absent with a reason
// when Windows knows no such folder.
std::optional<std::wstring> dossier(std::wstring& raison);

// Reads and unprotects the file.
Resultat charger(const std::wstring& fichier);
// Protects the bytes and replaces the file atomically: a temporary file in the same folder,
// flushed, then moved over the old one. Creates the folders. Answers a reason on failure.
std::optional<std::wstring> enregistrer(const std::wstring& dossier, const std::wstring& fichier,
                                        const std::string& octets);
// Deletes the file; a missing file is no failure.
std::optional<std::wstring> effacer(const std::wstring& fichier);

inline const wchar_t* const nomFichier = L"secure_storage.dat";

} // namespace fichierprotege
