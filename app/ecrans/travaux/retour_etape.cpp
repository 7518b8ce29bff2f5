/*
 * Shows the steps a job can go back to, takes a reason and asks the server for the return.
 * revenirEnArriere opens a layer, puts a FeuilleRetour in it and waits for the layer to close;
 * after a success, _confirmer closes it with the updated job as its result. The sheet's state is
 * choix_, erreur_, the typed reason and the busy flag. _actualiser derives the rows, buttons and
 * error panel from them, so a change to any of these must be followed by a call to it.
 */
#include "ecrans/travaux/retour_etape.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/communs.h"
#include "widgets/texte.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>
#include <stdexcept>

namespace {

constexpr QRgb fondErreur = 0xFFFDECEA;

// A size or weight of 0 leaves that property out, so the label keeps its inherited one: with a
// size of 13 and no weight, the sheet holds the colour and "font-size: 13px;" alone.
QString _couleur(QRgb c, int taille = 0, int graisse = 0)
{
  QString s = QStringLiteral("color: %1;").arg(theme::hex(c));
  if (taille)
    s += QStringLiteral(" font-size: %1px;").arg(taille);
  if (graisse)
    s += QStringLiteral(" font-weight: %1;").arg(graisse);
  return s;
}

// One return offered: the step, where the job came from, why it is blocked, and the mark.
class _ChoixEtape : public QAbstractButton {
public:
  _ChoixEtape(const EtapePrecedente& retour, QWidget* parent)
      : QAbstractButton(parent), possible_(retour.possible())
  {
    setObjectName(QStringLiteral("etape_") + retour.statut);
    setCheckable(true);
    setEnabled(possible_);
    // A blocked step also leaves the keyboard focus chain, so tabbing goes from one possible step
    // to the next.
    setFocusPolicy(possible_ ? Qt::StrongFocus : Qt::NoFocus);
    if (possible_)
      setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    const QString texte = QString::number(retour.etape) + QStringLiteral(" · ") + retour.libelle;
    setAccessibleName(texte);

    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(14, 10, 14, 10);
    rangee->setSpacing(10);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    rangee->addLayout(textes, 1);
    auto* nom = new TexteMultiligne(texte, this);
    nom->setObjectName(QStringLiteral("nomEtape"));
    nom->setWordWrap(true);
    nom->setStyleSheet(_couleur(possible_ ? couleurs::texte : couleurs::texteSecondaire, 15, 500));
    textes->addWidget(nom);
    if (retour.precedente) {
      auto* d = new QLabel(QStringLiteral("étape d’où vient le travail"), this);
      d->setObjectName(QStringLiteral("etapePrecedente"));
      d->setStyleSheet(_couleur(couleurs::texteSecondaire, 13));
      textes->addWidget(d);
    }
    for (const QString& b : retour.blocages) {
      auto* l = new TexteMultiligne(QStringLiteral("▲ ") + b, this);
      l->setObjectName(QStringLiteral("blocageEtape"));
      l->setWordWrap(true);
      l->setStyleSheet(_couleur(couleurs::alerte, 13));
      textes->addWidget(l);
    }
    marque_ = new QLabel(this);
    marque_->setObjectName(QStringLiteral("marqueEtape"));
    marque_->setFixedSize(22, 22);
    rangee->addWidget(marque_, 0, Qt::AlignVCenter);
    // The labels cover most of the row and would otherwise receive the mouse events themselves;
    // this lets clicks reach the button. It has to run after the last label is created, since
    // findChildren sees only those that exist.
    for (QLabel* l : findChildren<QLabel*>())
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    definirChoisi(false);
  }

  // Sets the checked state and the matching mark together: a filled icon when chosen, an empty
  // ring when possible, nothing when blocked. Paint reads isChecked, so both must come from here
  // to agree.
  void definirChoisi(bool choisi)
  {
    setChecked(choisi);
    if (choisi)
      marque_->setPixmap(
          pixmapIcone(Icone::CercleValide, QColor::fromRgba(couleurs::primaire), 22, devicePixelRatioF()));
    else if (possible_)
      marque_->setPixmap(_radio());
    else
      marque_->clear();
    update();
  }

  // The four size methods answer from the layout, so a row grows with its number of blocking
  // reasons and with the wrapping of its texts at the given width.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }
  bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
  int heightForWidth(int largeur) const override { return layout()->totalHeightForWidth(largeur); }

protected:
  // Draws the whole row itself, without the style's button look. The frame is made of four filled
  // strips, 2 pixels thick when chosen and 1 otherwise.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    const bool choisi = isChecked();
    const int bord = choisi ? 2 : 1;
    p.fillRect(rect(), QColor::fromRgba(choisi ? couleurs::teinte : couleurs::blanc));
    const QColor c = QColor::fromRgba(choisi ? couleurs::primaire : couleurs::bordure);
    p.fillRect(QRect(0, 0, width(), bord), c);
    p.fillRect(QRect(0, height() - bord, width(), bord), c);
    p.fillRect(QRect(0, 0, bord, height()), c);
    p.fillRect(QRect(width() - bord, 0, bord, height()), c);
    // Keyboard focus shows as a 3 pixel bar on the left; a chosen row already has the primary
    // colour all round.
    if (hasFocus() && !choisi)
      p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(couleurs::primaire));
  }

private:
  // The pixmap holds physical pixels while the drawing uses logical ones: at a ratio of 1.5 it is
  // 33 by 33, still painted as 22 by 22. With its 1.6 pen the ring spans 1.7 to 20.3, so it is not
  // cut at the edges.
  QPixmap _radio() const
  {
    const qreal ratio = devicePixelRatioF();
    QPixmap pm(QSize(22, 22) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(couleurs::texteSecondaire), 1.6));
    p.drawEllipse(QRectF(2.5, 2.5, 17, 17));
    return pm;
  }

  // Fixed at construction; a row does not become possible or blocked during the life of the sheet.
  bool possible_;
  QLabel* marque_;
};

} // namespace

// --- the sheet ---

std::optional<int> FeuilleRetour::choixParDefaut(const QList<EtapePrecedente>& retours)
{
  for (int i = 0; i < retours.size(); ++i)
    if (retours[i].possible() && retours[i].precedente)
      return i;
  for (int i = 0; i < retours.size(); ++i)
    if (retours[i].possible())
      return i;
  return std::nullopt;
}

QString FeuilleRetour::libelleConfirmation(const std::optional<EtapePrecedente>& choix)
{
  if (!choix)
    return QStringLiteral("Revenir en arrière");
  return QStringLiteral("Revenir à « ") + choix->libelle + QStringLiteral(" »");
}

FeuilleRetour::FeuilleRetour(Travail travail, Tenzal* tenzal, QWidget* parent)
    : Formulaire(
          QStringLiteral("revenir en arrière"),
          {.sousTitre = QStringLiteral("Le travail revient à l’étape choisie et ceux qui y travaillent sont "
                                       "prévenus. Rien n’est effacé : BAT, photos, impressions et temps "
                                       "restent sur la fiche."),
           .legende = true,
           .libelleSoumission = libelleConfirmation(std::nullopt)},
          parent),
      travail_(std::move(travail)), tenzal_(tenzal)
{
  setObjectName(QStringLiteral("feuilleRetour"));
  auto* legende =
      new QLabel(QStringLiteral("revenir à · étape actuelle : ") + travail_.statut_libelle.toLower());
  legende->setObjectName(QStringLiteral("etapeActuelle"));
  definirRole(legende, Role::libelle);
  ajouterChamp(legende);

  auto* liste = new QWidget;
  liste->setObjectName(QStringLiteral("listeRetours"));
  auto* colonne = new QVBoxLayout(liste);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(8);
  for (int i = 0; i < travail_.retours.size(); ++i) {
    auto* r = new _ChoixEtape(travail_.retours[i], liste);
    // The index is captured by value and serves both rangees_ and travail_.retours, so the two
    // lists must keep the same length and order.
    connect(r, &QAbstractButton::clicked, this, [this, i] { choisir(i); });
    rangees_ << r;
    colonne->addWidget(r);
  }
  ajouterChamp(liste);

  motif_ = new ChampTexte(decorationChamp(QStringLiteral("Motif du retour"),
                                          {.alignerEnHaut = true,
                                           .exemple = QStringLiteral("Ex. : le client change de matière"),
                                           .obligatoire = true}),
                          nullptr, true);
  motif_->setObjectName(QStringLiteral("motifRetour"));
  {
    QPlainTextEdit* zone = motif_->zone();
    // Heights follow the font: with a line spacing of 20 pixels the field goes from 76 to 136,
    // three to six lines plus 16 of margin.
    const int ligne = zone->fontMetrics().lineSpacing();
    zone->setMinimumHeight(3 * ligne + 16);
    zone->setMaximumHeight(6 * ligne + 16);
  }
  connect(motif_, &ChampTexte::texteModifie, this, [this] { _actualiser(); });
  ajouterChamp(motif_);

  panneauErreur_ = new QFrame;
  panneauErreur_->setObjectName(QStringLiteral("panneauErreur"));
  panneauErreur_->setStyleSheet(
      QStringLiteral("QFrame#panneauErreur { background: %1; }").arg(theme::hex(fondErreur)));
  auto* dansPanneau = new QHBoxLayout(panneauErreur_);
  dansPanneau->setContentsMargins(12, 10, 12, 10);
  texteErreur_ = new TexteMultiligne(panneauErreur_);
  texteErreur_->setObjectName(QStringLiteral("texteErreur"));
  texteErreur_->setWordWrap(true);
  // Server messages are shown literally, even if they contain something that looks like markup.
  texteErreur_->setTextFormat(Qt::PlainText);
  texteErreur_->setStyleSheet(_couleur(couleurs::erreur));
  dansPanneau->addWidget(texteErreur_);
  ajouterChamp(panneauErreur_);

  // Set before the first _actualiser, which needs every widget above to exist and picks the marked
  // row and the button label from this choice.
  choix_ = choixParDefaut(travail_.retours);
  connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_confirmer()); });
  _actualiser();
}

std::optional<EtapePrecedente> FeuilleRetour::choix() const
{
  if (!choix_)
    return std::nullopt;
  return travail_.retours[*choix_];
}

// Refreshes even when the choice is refused or unchanged. A click on a checkable button toggles it
// first, so clicking the chosen row again unchecks it until _actualiser restores the mark.
void FeuilleRetour::choisir(int index)
{
  if (!occupe() && index >= 0 && index < travail_.retours.size() && travail_.retours[index].possible())
    choix_ = index;
  _actualiser();
}

QAbstractButton* FeuilleRetour::rangee(int index) const
{
  return index >= 0 && index < rangees_.size() ? rangees_[index] : nullptr;
}

void FeuilleRetour::_actualiser()
{
  // An empty choix_ equals no index, so every row is then unmarked.
  for (int i = 0; i < rangees_.size(); ++i)
    static_cast<_ChoixEtape*>(rangees_[i])->definirChoisi(choix_ == i);
  QPushButton* bouton = boutonSoumettre();
  bouton->setText(occupe() ? QStringLiteral("Enregistrement…") : libelleConfirmation(choix()));
  // choix_ is tested for presence, not value, so row 0 counts as a choice. A reason made of spaces
  // alone leaves the button disabled.
  bouton->setEnabled(!occupe() && choix_ && !motif_->texte().trimmed().isEmpty());
  boutonAnnuler()->setEnabled(!occupe());
  motif_->definirActif(!occupe());
  texteErreur_->setText(erreur_);
  panneauErreur_->setVisible(!erreur_.isEmpty());
}

QCoro::Task<void> FeuilleRetour::_confirmer()
{
  const std::optional<EtapePrecedente> retour = choix();
  const QString motif = motif_->texte().trimmed();
  // Repeats the conditions of the button, since the submit signal is not tied to its enabled state
  // here.
  if (occupe() || !retour || motif.isEmpty())
    co_return;
  // The busy flag comes before _actualiser, which reads it to lock the fields and change the
  // button label. It also makes choisir ignore rows while the request runs.
  definirOccupe(true);
  erreur_.clear();
  _actualiser();
  QPointer<FeuilleRetour> garde(this);
  Tenzal* tenzal = tenzal_ ? tenzal_ : services().tenzal;
  const qint64 id = travail_.id;
  try {
    // Thrown inside the try so that a missing service takes the same path as a failed request: the
    // message appears in the panel and the sheet is unlocked.
    if (!tenzal)
      throw std::runtime_error("aucune façade");
    Travail r = co_await tenzal->revenir(id, retour->statut, motif);
    // The server moved the job: every view hears of it, even when the sheet has gone.
    actualisation().notifier();
    if (!garde)
      co_return;
    // The host is looked up before closing, because the sheet may no longer be there to find it
    // from. The label in the message comes from retour, a copy held by the coroutine.
    QPointer<QWidget> hote(hoteCouches(this));
    fermerFormulaire(this, std::any(std::move(r)));
    if (hote)
      afficherMessage(hote, QStringLiteral("Travail ramené à « ") + retour->libelle +
                                QStringLiteral(" » pour toute l’équipe"));
  } catch (...) {
    if (!garde)
      co_return;
    // The sheet stays open with the step and reason kept, so the user can try again.
    definirOccupe(false);
    erreur_ = messageErreur(std::current_exception());
    _actualiser();
  }
}

QCoro::Task<std::optional<Travail>> revenirEnArriere(QWidget* contexte, Travail travail)
{
  Couche* couche = ouvrirCouche(contexte, false);
  if (!couche)
    co_return std::nullopt;
  auto* feuille = new FeuilleRetour(std::move(travail), services().tenzal, couche);
  couche->definirContenu(feuille);
  feuille->motif()->zone()->setFocus(Qt::OtherFocusReason);
  std::any valeur = co_await couche->fermeture();
  // The pointer form of any_cast gives null when the layer closed with no value or another type,
  // which becomes "no return". _confirmer must therefore close with a Travail itself and not a
  // wrapper around it.
  if (Travail* t = std::any_cast<Travail>(&valeur))
    co_return std::move(*t);
  co_return std::nullopt;
}
