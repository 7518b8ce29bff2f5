// What the stock pages share: their texts and section titles, their buttons and back arrow, the
// centred column of their lists, and the request run of their forms and pages.
#pragma once

#include "socle/theme.h"
#include "widgets/fiche.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class Formulaire;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace stock {

using ::styleSecondaire;

// A plain text that wraps, with that style sheet.
QLabel* texte(const QString& t, QWidget* parent, const QString& style = {});
// A section title: 13 px, weight 500, letter spacing 2.6, secondary colour.
QLabel* titreSection(const QString& t, QWidget* parent);
// A button with that object name and, when given, that role.
QPushButton* bouton(const QString& libelle, const QString& nom, std::optional<Role> role, QWidget* parent);

// A scroll area holding a column centred at most 900 px wide, with 16 px at least on each side,
// 16 above and 32 below.
struct ColonneCentree {
  QScrollArea* zone;
  QWidget* contenu;
  QVBoxLayout* colonne;
  QHBoxLayout* centre;
  QWidget* cadre;
  // Once the column is filled: centred (as wide as its maximum for a list), and given to the
  // scroll area.
  QScrollArea* poser(bool pleineLargeur = false) const;
};
ColonneCentree colonneCentree(QWidget* parent, int espacement);
// The bordered box of a list's rows, one pixel apart; its layout goes to `dans`.
QFrame* boiteLignes(const QString& nom, QWidget* parent, QVBoxLayout** dans);

// A request of a page: `occupe(true)` while it runs; on a failure, if the page is still there,
// `occupe(false)` and the failure shown. True when it succeeded and the page is still there; after
// false, the page is not to be touched.
QCoro::Task<bool> executer(QWidget* page, std::function<void(bool)> occupe,
                           std::function<QCoro::Task<>()> requete);
// The same for a form, busy through `Formulaire::definirOccupe`.
QCoro::Task<bool> executer(Formulaire* formulaire, std::function<QCoro::Task<>()> requete);

} // namespace stock
