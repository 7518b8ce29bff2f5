#include "ecrans/banques.h"

#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/session.h"
#include "socle/theme.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/icones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace banques {

bool peut(const QString& droit)
{
  Session* session = services().session;
  return session && session->moi() && session->moi()->peut(droit);
}

void fermerPage(QWidget* widget)
{
  Route* route = routeDe(widget);
  Navigateur* navigateur = Navigateur::de(widget);
  if (route && navigateur && navigateur->profondeur() > 1)
    route->fermer();
}

void relierRechargement(QWidget* ecran, std::function<void()> recharger)
{
  auto* raccourci = new QShortcut(QKeySequence(QKeySequence::Refresh), ecran);
  raccourci->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(raccourci, &QShortcut::activated, ecran, recharger);
  // The record's detail bar shows the same reload.
  if (auto* barre = ecran->findChild<BarreDetail*>(QString(), Qt::FindDirectChildrenOnly)) {
    QToolButton* actualiser = boutonActualiser(barre, false);
    QObject::connect(actualiser, &QToolButton::clicked, ecran, std::move(recharger));
    barre->ajouterAction(actualiser);
  }
}

void relierActualisation(QWidget* ecran, std::function<void()> actualiser)
{
  relierRechargement(ecran, actualiser);
  QObject::connect(&actualisation(), &Actualisation::notifie, ecran, actualiser);
}

QVBoxLayout* colonneFiche(QWidget* ecran, const QString& titre)
{
  auto* colonne = new QVBoxLayout(ecran);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(titre, {}, ecran);
  barre->definirDebut(boutonRetour(ecran, barre));
  colonne->addWidget(barre);
  return colonne;
}

QCoro::Task<QVariant> _pousser(QPointer<QWidget> ecran, std::function<QWidget*(QWidget*)> construire)
{
  Navigateur* navigateur = ecran ? Navigateur::pour(ecran) : nullptr;
  if (!navigateur)
    co_return QVariant();
  auto* page = new PageTenzal(construire);
  const QVariant resultat = co_await navigateur->pousserEtAttendre(page);
  co_return resultat;
}

QCoro::Task<> pousserPuis(QWidget* ecran, std::function<QWidget*(QWidget*)> construire, std::function<void()> ensuite)
{
  QPointer<QWidget> garde(ecran);
  Navigateur* navigateur = Navigateur::pour(ecran);
  if (!navigateur)
    co_return;
  auto* page = new PageTenzal(construire);
  co_await navigateur->pousserEtAttendre(page);
  if (garde)
    ensuite();
}

QCoro::Task<> supprimerFiche(QWidget* ecran, QuestionConfirmation question, std::function<QCoro::Task<json::Document>()> requete,
                             QString message)
{
  QPointer<QWidget> garde(ecran);
  const bool oui = co_await Dialogues::courant().confirmer(ecran, question);
  if (!garde || !oui)
    co_return;
  try {
    co_await requete();
  } catch (...) {
    if (garde)
      afficherErreur(ecran, std::current_exception());
    co_return;
  }
  if (!garde)
    co_return;
  afficherMessage(ecran, message);
  if (Route* r = routeDe(ecran))
    r->fermer();
}

void fermerPageAvec(QWidget* formulaire, const QVariant& valeur)
{
  if (Route* r = routeDe(formulaire))
    r->fermer(valeur);
}

// --- rows ---

LigneBanque::LigneBanque(const QString& nom, const QString& titre, const QString& detail, QWidget* parent)
    : QAbstractButton(parent)
{
  setObjectName(nom);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setMinimumHeight(60);
  setAccessibleName(titre);
  setAccessibleDescription(detail);
  rangee_ = new QHBoxLayout(this);
  rangee_->setContentsMargins(16, 10, 10, 11);
  rangee_->setSpacing(10);
  textes_ = new QVBoxLayout;
  textes_->setSpacing(2);
  rangee_->addLayout(textes_, 1);
}

void LigneBanque::terminer()
{
  auto* chevron = new QLabel(this);
  chevron->setPixmap(pixmapIcone(Icone::ChevronDroite, QColor::fromRgba(couleurs::texteSecondaire), 20));
  rangee_->addWidget(chevron, 0, Qt::AlignVCenter);
  for (QLabel* l : findChildren<QLabel*>())
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize LigneBanque::sizeHint() const
{
  QSize s = layout()->sizeHint();
  return {s.width(), std::max(60, s.height())};
}

void LigneBanque::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), underMouse() ? QColor::fromRgba(couleurs::teinte) : QColor(Qt::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(couleurs::bordure));
  if (hasFocus())
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
}

} // namespace banques
