/*
 * Keeps a byte string in one file, encrypted for the current Windows user by the data protection
 * API. dossier() works out the folder; enregistrer() encrypts, writes a temporary file and moves
 * it into place; charger() reads and decrypts, and deletes a file that is too big or cannot be
 * decrypted. The functions share no state but the counter for temporary names. Windows error codes
 * become French reasons for the caller.
 */
#include "plateforme/windows/fichier_protege.h"

#include "plateforme/windows/executable.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dpapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

namespace fichierprotege {

namespace {

// Above this, the file is not ours.
constexpr LONGLONG _tailleMaximale = 16LL * 1024 * 1024;

std::wstring _raison(const wchar_t* quoi, DWORD code)
{
  return std::wstring(quoi) + L" (erreur Windows " + std::to_wstring(code) + L")";
}

// A missing parent folder counts as a missing file too, as before the first save.
bool _absent(DWORD code)
{
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Each level of the folder, from the known folder down.
bool _creerDossier(const std::wstring& chemin)
{
  if (CreateDirectoryW(chemin.c_str(), nullptr))
    return true;
  const DWORD code = GetLastError();
  // A plain file may already hold this name, so the existing entry must be a folder.
  if (code == ERROR_ALREADY_EXISTS)
    return (GetFileAttributesW(chemin.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (code != ERROR_PATH_NOT_FOUND)
    return false;
  const std::size_t barre = chemin.find_last_of(L"\\/");
  if (barre == std::wstring::npos || barre == 0)
    return false;
  // With only C:\a present, the first attempt at C:\a\b\c fails, the recursion creates C:\a\b, and
  // this second attempt creates c.
  return _creerDossier(chemin.substr(0, barre)) && CreateDirectoryW(chemin.c_str(), nullptr);
}

bool _ecrireTout(HANDLE fichier, const std::string& octets)
{
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    // WriteFile takes a 32-bit count and reports how much it wrote: the loop sends 1 MiB at most,
    // then goes on from the bytes really written.
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size() - ecrits, 1u << 20));
    DWORD fait = 0;
    if (!WriteFile(fichier, octets.data() + ecrits, morceau, &fait, nullptr) || fait == 0)
      return false;
    ecrits += fait;
  }
  return true;
}

// Moves the temporary file over the file in one step. Windows refuses to replace a file that
// another handle holds open, even for a moment (a second instance reading it, an indexer, an
// antivirus): a few more tries, a quarter of a second at most, before giving up.
bool _remplacer(const std::wstring& temporaire, const std::wstring& fichier)
{
  for (int essai = 0;; ++essai) {
    if (MoveFileExW(temporaire.c_str(), fichier.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD code = GetLastError();
    // Only the two codes that an open handle can cause are worth a retry. Counting from 0 to 24
    // gives 25 tries with 24 pauses of 10 ms, 240 ms in all.
    if (essai == 24 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION))
      return false;
    Sleep(10);
  }
}

} // namespace

std::wstring nomPermis(std::wstring nom)
{
  for (wchar_t& c : nom) {
    // wcschr also finds the closing NUL of its list, hence the second test: a NUL inside the name
    // is left as it is. "A/B: C" becomes "A_B_ C".
    if (std::wcschr(L"\\/:*?\"<>|", c) != nullptr && c != L'\0')
      c = L'_';
  }
  return nom;
}

std::optional<std::wstring> dossier(std::wstring& raison)
{
  PWSTR itinerant = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &itinerant);
  if (FAILED(hr) || itinerant == nullptr) {
    // The buffer belongs to the caller even when the call fails.
    if (itinerant != nullptr)
      CoTaskMemFree(itinerant);
    raison = _raison(L"dossier des données d’application inconnu", static_cast<DWORD>(hr));
    return std::nullopt;
  }
  std::wstring chemin(itinerant);
  CoTaskMemFree(itinerant);

  // The names of the executable's version block; the product's own names when it has none.
  const std::wstring executable = executable::chemin();
  std::wstring societe = executable::texteVersion(executable, L"CompanyName");
  std::wstring produit = executable::texteVersion(executable, L"ProductName");
  if (societe.empty())
    societe = L"Tenzal";
  if (produit.empty())
    produit = L"Tenzal";
  // The path depends on the version block: changing CompanyName or ProductName makes the program
  // look in another folder, where the earlier file is not found. Replacing the separators keeps
  // each name to a single folder level.
  return chemin + L"\\" + nomPermis(societe) + L"\\" + nomPermis(produit);
}

Resultat charger(const std::wstring& fichier)
{
  Resultat resultat;
  // Full sharing lets another process open the file to read, write or delete it while this handle
  // is open.
  HANDLE h =
      CreateFileW(fichier.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (_absent(code)) {
      resultat.etat = Etat::Absent;
      return resultat;
    }
    resultat.etat = Etat::Echec;
    resultat.raison = _raison(L"lecture du fichier impossible", code);
    return resultat;
  }
  LARGE_INTEGER taille{};
  std::string protege;
  bool lu = GetFileSizeEx(h, &taille);
  // Checked before the allocation; it also keeps the sizes below within a DWORD. A file of exactly
  // 16 MiB is still read.
  if (lu && taille.QuadPart > _tailleMaximale) {
    // Not ours, and never readable: deleted like any other corrupt file, so that writes work again.
    CloseHandle(h);
    DeleteFileW(fichier.c_str());
    resultat.etat = Etat::Corrompu;
    resultat.raison = L"le fichier est trop volumineux (" + std::to_wstring(taille.QuadPart) + L" octets)";
    return resultat;
  }
  if (lu) {
    protege.resize(static_cast<std::size_t>(taille.QuadPart));
    std::size_t total = 0;
    while (lu && total < protege.size()) {
      DWORD fait = 0;
      // A successful read of 0 bytes before the expected size means that the file has shrunk: this
      // counts as a failure, so that a partial content is not taken for a corrupt file and
      // deleted.
      lu = ReadFile(h, protege.data() + total, static_cast<DWORD>(protege.size() - total), &fait, nullptr) &&
           fait > 0;
      total += fait;
    }
  }
  // Taken before CloseHandle, which can change the thread's last error.
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (!lu) {
    resultat.etat = Etat::Echec;
    resultat.raison = _raison(L"lecture du fichier impossible", code);
    return resultat;
  }

  DATA_BLOB entree{static_cast<DWORD>(protege.size()), reinterpret_cast<BYTE*>(protege.data())};
  DATA_BLOB sortie{};
  // No extra entropy is given here or in enregistrer(); the two calls must agree, or the data
  // cannot be decrypted. The flag makes the call fail rather than show a prompt.
  if (!CryptUnprotectData(&entree, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sortie)) {
    const DWORD erreur = GetLastError();
    DeleteFileW(fichier.c_str());
    resultat.etat = Etat::Corrompu;
    resultat.raison = _raison(L"le fichier ne peut pas être déchiffré", erreur);
    return resultat;
  }
  resultat.octets.assign(reinterpret_cast<const char*>(sortie.pbData), sortie.cbData);
  // The system's buffer holds the plain bytes: copied first, then wiped, and only then freed with
  // LocalFree, as the API requires.
  SecureZeroMemory(sortie.pbData, sortie.cbData);
  LocalFree(sortie.pbData);
  return resultat;
}

std::optional<std::wstring> enregistrer(const std::wstring& dossier, const std::wstring& fichier,
                                        const std::string& octets)
{
  DATA_BLOB entree{static_cast<DWORD>(octets.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(octets.data()))};
  DATA_BLOB sortie{};
  if (!CryptProtectData(&entree, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sortie))
    return _raison(L"protection des données impossible", GetLastError());
  const std::string protege(reinterpret_cast<const char*>(sortie.pbData), sortie.cbData);
  LocalFree(sortie.pbData);

  if (!_creerDossier(dossier))
    return _raison(L"création du dossier impossible", GetLastError());

  // The process id separates running instances and the atomic counter separates threads, giving
  // names such as "secure_storage.dat.1234.1.tmp".
  static std::atomic<unsigned> compteur{0};
  std::wstring temporaire;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int essai = 0; essai < 16 && h == INVALID_HANDLE_VALUE; ++essai) {
    temporaire = fichier + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                 std::to_wstring(++compteur) + L".tmp";
    h = CreateFileW(temporaire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    // CREATE_NEW refuses a name already on disk, for example one left by an earlier process with
    // the same id; the next number is then tried, 16 names at most. Another error would not go
    // away with a new name.
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      break;
  }
  if (h == INVALID_HANDLE_VALUE)
    return _raison(L"création du fichier temporaire impossible", GetLastError());

  // Flushed before the move, so that the old file is not replaced by one whose content has yet to
  // reach the disk.
  const bool ecrit = _ecrireTout(h, protege) && FlushFileBuffers(h);
  const DWORD codeEcriture = GetLastError();
  CloseHandle(h);
  if (!ecrit) {
    DeleteFileW(temporaire.c_str());
    return _raison(L"écriture du fichier impossible", codeEcriture);
  }
  if (!_remplacer(temporaire, fichier)) {
    const DWORD code = GetLastError();
    DeleteFileW(temporaire.c_str());
    return _raison(L"remplacement du fichier impossible", code);
  }
  return std::nullopt;
}

std::optional<std::wstring> effacer(const std::wstring& fichier)
{
  if (DeleteFileW(fichier.c_str()))
    return std::nullopt;
  const DWORD code = GetLastError();
  if (_absent(code))
    return std::nullopt;
  return _raison(L"suppression du fichier impossible", code);
}

} // namespace fichierprotege
