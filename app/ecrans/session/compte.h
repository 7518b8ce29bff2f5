// The account sheet.
#pragma once

#include <QCoroTask>

class QWidget;

// Opens the account sheet of the logged-in user; completes when it closes.
QCoro::Task<void> afficherCompte(QWidget* contexte);
