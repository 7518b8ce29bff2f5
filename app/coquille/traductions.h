// Qt's own texts in French: the file dialog, the text fields' context menu, the other built-in
// texts.
#pragma once

#include <QString>

// Installs Qt's French translation (qtbase_fr.qm) in the application, from the data folder's
// "translations" folder or the data folder itself (the Windows package), else from Qt's own
// translations folder (the system's Qt on Linux). False when none was found or readable.
bool chargerTraductionsQt(const QString& dossierData);
