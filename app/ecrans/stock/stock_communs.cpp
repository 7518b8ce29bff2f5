/*
 * Builds the small widgets the stock pages have in common and runs their requests. colonneCentree
 * makes the scroll area and the nested widgets but leaves them unjoined; the caller fills the
 * column, then calls poser, which settles the width and hands the frame to the scroll area. The
 * two executer overloads share one path: the form's supplies the busy switch and awaits the
 * page's, whose bool tells whether the page may still be used.
 */
#include "ecrans/stock/stock_communs.h"

#include "socle/theme.h"
#include "widgets/fiche.h"
#include "socle/mise_en_page.h"
#include "widgets/boutons.h"
#include "widgets/champs.h"
#include "widgets/couches.h"
#include "widgets/texte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace stock {

QLabel* texte(const QString& t, QWidget* parent, const QString& style)
{
  auto* l = new TexteMultiligne(t, parent);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  return l;
}

QLabel* titreSection(const QString& t, QWidget* parent)
{
  auto* l = new QLabel(t, parent);
  styleTitreSection(l);
  return l;
}

QPushButton* bouton(const QString& libelle, const QString& nom, std::optional<Role> role, QWidget* parent)
{
  auto* b = new QPushButton(libelle, parent);
  b->setObjectName(nom);
  if (role)
    definirRole(b, *role);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

ColonneCentree colonneCentree(QWidget* parent, int espacement)
{
  auto* zone = new QScrollArea(parent);
  zone->setFrameShape(QFrame::NoFrame);
  zone->setWidgetResizable(true);
  zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent: setWidget in poser gives it to the scroll area, so poser has to follow.
  auto* cadre = new QWidget;
  auto* centre = new QHBoxLayout(cadre);
  centre->setContentsMargins(16, 16, 16, 32);
  auto* contenu = new QWidget(cadre);
  contenu->setMaximumWidth(900);
  centre->addWidget(contenu);
  auto* colonne = new QVBoxLayout(contenu);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(espacement);
  return {zone, contenu, colonne, centre, cadre};
}

QScrollArea* ColonneCentree::poser(bool pleineLargeur) const
{
  if (pleineLargeur)
    etirerColonne(centre, contenu);
  else
    centre->setAlignment(contenu, Qt::AlignHCenter);
  zone->setWidget(cadre);
  return zone;
}

QFrame* boiteLignes(const QString& nom, QWidget* parent, QVBoxLayout** dans)
{
  auto* boite = new QFrame(parent);
  boite->setObjectName(nom);
  // The background has the border's colour and shows through the one pixel spacing as the line
  // between rows.
  boite->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %2; }")
                           .arg(nom, theme::hex(couleurs::bordure)));
  *dans = new QVBoxLayout(boite);
  (*dans)->setContentsMargins(0, 0, 0, 0);
  (*dans)->setSpacing(1);
  return boite;
}

QCoro::Task<bool> executer(QWidget* page, std::function<void(bool)> occupe,
                           std::function<QCoro::Task<>()> requete)
{
  // The page can be destroyed while the request is suspended, so afterwards it is reached only
  // through this pointer.
  QPointer<QWidget> garde(page);
  occupe(true);
  try {
    co_await requete();
  } catch (...) {
    if (garde) {
      occupe(false);
      afficherErreur(garde, std::current_exception());
    }
    co_return false;
  }
  // On success the page is left busy; freeing or closing it is up to the caller.
  co_return static_cast<bool>(garde);
}

QCoro::Task<bool> executer(Formulaire* formulaire, std::function<QCoro::Task<>()> requete)
{
  const std::function<void(bool)> occupe = [formulaire](bool o) { formulaire->definirOccupe(o); };
  co_return co_await executer(static_cast<QWidget*>(formulaire), occupe, requete);
}

} // namespace stock
