/*
 * Shows a job's print brief and lets the user approve it, send it back or refuse it, as a whole or
 * point of sale by point of sale. A loader fetches the job and fills a view that is rebuilt from
 * each new copy of it. Whole decisions go through executerAction; decisions on a point go straight
 * to the server or through a sheet first, depending on _analyser. Once the job leaves the waiting
 * status, a result panel takes the place of the loader for good, and chargeur_ is null from then
 * on. The occupe_ flag keeps the decision buttons disabled during a direct send, including buttons
 * built meanwhile.
 */
#include "ecrans/travaux/ecran_brief.h"

#include "api/tenzal.h"
#include "socle/navigation.h"
#include "socle/services.h"
#include "socle/theme.h"
#include "widgets/bat.h"
#include "widgets/documents_brief.h"
#include "ecrans/travaux/ecran_travail.h"
#include "widgets/sections_travail.h"
#include "outils/format.h"
#include "widgets/boutons.h"
#include "widgets/communs.h"
#include "widgets/fiche.h"
#include "widgets/image_protegee.h"
#include "widgets/texte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <any>
#include <stdexcept>

namespace {

constexpr QRgb fondErreur = 0xFFFDECEA;
// Status of a job whose brief awaits a decision. ligneEnvoi uses it to find when the brief was
// sent, and _deciderPoint to tell whether the brief is still open after a decision.
const QString enAttente = QStringLiteral("brief_a_approuver");

// A weight of 0 leaves font-weight out, so the label keeps the weight it inherits.
QString _style(int taille, QRgb couleur = couleurs::texte, int graisse = 0)
{
  QString s = QStringLiteral("color: %1; font-size: %2px;").arg(theme::hex(couleur)).arg(taille);
  if (graisse)
    s += QStringLiteral(" font-weight: %1;").arg(graisse);
  return s;
}

// Job texts are typed by people; the plain format shows characters such as "<" as they are instead
// of reading them as rich text. The object name lets style sheets and findChild reach the label.
QLabel* _texte(const QString& texte, QWidget* parent, const QString& style, const QString& nom)
{
  auto* l = new TexteMultiligne(texte, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setObjectName(nom);
  if (!style.isEmpty())
    l->setStyleSheet(style);
  return l;
}

// <designer>, with the fallback written for the start or the inside of a sentence.
QString _infographiste(const Travail& t, bool debutPhrase)
{
  if (t.infographiste && !t.infographiste->nom.isEmpty())
    return t.infographiste->nom;
  return debutPhrase ? QStringLiteral("L'infographie") : QStringLiteral("l'infographie");
}

QString _commercial(const Travail& t)
{
  return t.commercial && !t.commercial->nom.isEmpty() ? t.commercial->nom : QStringLiteral("Le commercial");
}

// "La production est prévenue" and what is missing.
QString _production(const QStringList& manquants)
{
  QString s = QStringLiteral("La production est prévenue");
  if (!manquants.isEmpty())
    s += QStringLiteral(", avec le manque de ") + manquants.join(QStringLiteral(", "));
  return s + QLatin1Char('.');
}

// --- views of the job ---

// The title as wide as its text on one line while the line has room, wrapped under it otherwise,
// so that a tag after it follows its last word.
class _Titre : public TexteMultiligne {
public:
  using TexteMultiligne::TexteMultiligne;
  // A wrapping label would otherwise suggest a narrower, taller shape. With a text 200 pixels wide
  // and no margins the hint is 201 wide, and the layout can still shrink the label and wrap it
  // when the line is short.
  QSize sizeHint() const override
  {
    QSize s = TexteMultiligne::sizeHint();
    const QMargins m = contentsMargins();
    s.setWidth(fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1);
    return s;
  }
};

QWidget* _intro(const Travail& t, QWidget* parent)
{
  auto* bloc = new QFrame(parent);
  bloc->setObjectName(QStringLiteral("introBrief"));
  bloc->setAttribute(Qt::WA_StyledBackground, true);
  bloc->setStyleSheet(QStringLiteral("QFrame#introBrief { background: white; border-bottom: 1px solid %1; }")
                          .arg(theme::hex(couleurs::bordure)));
  auto* c = new QVBoxLayout(bloc);
  c->setContentsMargins(16, 16, 16, 16);
  c->setSpacing(6);
  auto* haut = new QWidget(bloc);
  auto* ligne = new QHBoxLayout(haut);
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(10);
  auto* titre = new _Titre(t.titre, haut);
  titre->setTextFormat(Qt::PlainText);
  titre->setObjectName(QStringLiteral("titreBrief"));
  titre->setStyleSheet(_style(24, couleurs::texte, 500));
  ligne->addWidget(titre);
  if (t.urgent()) {
    // Right after the title, not at the far end of the line.
    auto* e = new Etiquette(QStringLiteral("urgent"), TonEtiquette::danger, haut);
    e->setObjectName(QStringLiteral("urgentBrief"));
    ligne->addWidget(e, 0, Qt::AlignVCenter);
  }
  // Takes the spare width, so the title keeps to its hint and the tag stays beside it.
  ligne->addStretch(1);
  c->addWidget(haut);
  QString client = t.client.nom;
  // The installation date wins over the delivery date. A job that needs an installation with no
  // date yet falls through to the delivery date, and with neither date the client's name stands
  // alone.
  if (t.pose_requise && t.date_pose)
    client += QStringLiteral(" · pose prévue ") + Format::rendezVous(*t.date_pose);
  else if (t.date_livraison)
    client += QStringLiteral(" · livraison ") + Format::jour(*t.date_livraison);
  c->addWidget(_texte(client, bloc, _style(15), QStringLiteral("clientBrief")));
  const QString envoi = EcranBrief::ligneEnvoi(t);
  if (!envoi.isEmpty())
    c->addWidget(_texte(envoi, bloc, _style(13, couleurs::texteSecondaire), QStringLiteral("envoiBrief")));
  return bloc;
}

// A box that keeps the 4:3 ratio of its width.
class _Boite43 : public QWidget {
public:
  explicit _Boite43(QWidget* parent) : QWidget(parent)
  {
    QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    setMaximumWidth(largeurMax);
  }
  // The picture fills the box.
  void poser(QWidget* vue)
  {
    // The box has no layout: it places the view itself, here and again after each resize.
    vue_ = vue;
    vue_->setParent(this);
    vue_->setGeometry(rect());
  }
  bool hasHeightForWidth() const override { return true; }
  // A width of 720, the maximum, gives a height of 540; a width of 480 gives 360, the size hint.
  int heightForWidth(int largeur) const override { return qRound(largeur / 1.3333333333333333); }
  QSize sizeHint() const override { return {480, 360}; }

protected:
  // The scrolling column does not ask for heights by width: the box sets its own.
  void resizeEvent(QResizeEvent* evenement) override
  {
    QWidget::resizeEvent(evenement);
    const int hauteur = heightForWidth(width());
    // Setting the height causes another resize event. The comparison stops the chain: the width
    // has not changed the second time, so both limits already match.
    if (minimumHeight() != hauteur || maximumHeight() != hauteur)
      setFixedHeight(hauteur);
    if (vue_)
      vue_->setGeometry(rect());
  }

private:
  // A proof is read at a glance: the box does not take a wide column's full width.
  static constexpr int largeurMax = 720;
  QWidget* vue_ = nullptr;
};

// Three forms: a grey line when there is no proof, the picture itself when the proof is an image,
// and a card with an icon and the file name for another kind of file. The last two end with the
// button for the proof.
QWidget* _apercuBat(const Travail& t, QWidget* parent)
{
  const std::optional<Bat> bat = t.dernierBat();
  if (!bat) {
    auto* s = new Section(QStringLiteral("bat"), parent);
    s->setObjectName(QStringLiteral("apercuBat"));
    s->ajouter(_texte(QStringLiteral("Aucun BAT déposé."), s, _style(14, couleurs::texteSecondaire),
                      QStringLiteral("aucunBat")));
    return s;
  }
  auto* s = new Section(QStringLiteral("aperçu du bat · v%1").arg(bat->version), parent);
  s->setObjectName(QStringLiteral("apercuBat"));
  if (bat->estImage()) {
    auto* boite = new _Boite43(s);
    boite->setObjectName(QStringLiteral("boiteBat"));
    auto* image = new ImageProtegee(bat->url, Ajustement::contenir, QStringLiteral("Aperçu du BAT"), boite);
    image->setObjectName(QStringLiteral("imageBat"));
    boite->poser(image);
    auto* rangee = new QWidget(s);
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    // The factor of 1000 against 1 gives the box nearly the whole width until it reaches its
    // maximum. Beyond that the two stretches share the rest and centre it: at 1000 pixels, about
    // 140 stay free on each side.
    l->addWidget(boite, 1000);
    l->addStretch(1);
    s->ajouter(rangee);
  } else {
    auto* boite = new QFrame(s);
    boite->setObjectName(QStringLiteral("pdfBat"));
    boite->setFixedHeight(120);
    boite->setAttribute(Qt::WA_StyledBackground, true);
    boite->setStyleSheet(
        QStringLiteral("QFrame#pdfBat { background: %1; }").arg(theme::hex(couleurs::teinte)));
    auto* c = new QVBoxLayout(boite);
    c->addStretch(1);
    auto* icone = new QLabel(boite);
    icone->setPixmap(
        pixmapIcone(Icone::Document, QColor::fromRgba(couleurs::primaire), 40, boite->devicePixelRatioF()));
    c->addWidget(icone, 0, Qt::AlignHCenter);
    QLabel* nom = _texte(bat->nom_fichier, boite, _style(13), QStringLiteral("nomFichierBat"));
    nom->setAlignment(Qt::AlignHCenter);
    c->addWidget(nom);
    c->addStretch(1);
    s->ajouter(boite);
  }
  auto* bouton = new BoutonBat(*bat, s);
  auto* rangee = new QWidget(s);
  auto* l = new QHBoxLayout(rangee);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(bouton);
  l->addStretch(1);
  s->ajouter(rangee);
  return s;
}

QWidget* _instructions(const Travail& t, QWidget* parent)
{
  // The name is lowercased to match the section titles, which are written in small letters.
  const QString qui = t.infographiste && !t.infographiste->nom.isEmpty() ? t.infographiste->nom.toLower()
                                                                         : QStringLiteral("l'infographie");
  auto* s = new Section(QStringLiteral("instructions de ") + qui, parent);
  s->setObjectName(QStringLiteral("instructionsBrief"));
  // Instructions made of spaces alone count as none. Otherwise the text is shown untrimmed, with
  // its own line breaks.
  const QString texte = t.instructions_impression.trimmed().isEmpty()
                            ? QStringLiteral("Pas d’instruction particulière.")
                            : t.instructions_impression;
  s->ajouter(_texte(texte, s, _style(15), QStringLiteral("texteInstructions")));
  if (!t.emplacement_fichiers.isEmpty())
    s->ajouter(_texte(QStringLiteral("Fichiers : ") + t.emplacement_fichiers, s,
                      _style(14, couleurs::texteSecondaire), QStringLiteral("emplacementFichiers")));
  return s;
}

// The decision row under one point of sale.
QWidget* _decisionPoint(const PointDeVente& p, bool occupe, std::function<void(const QString&)> decider,
                        QWidget* parent)
{
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("decision_%1").arg(p.id));
  auto* c = new QVBoxLayout(w);
  c->setContentsMargins(0, 4, 0, 4);
  c->setSpacing(4);
  // A pending point gets two buttons; a decided one gets a sentence and a way to undo it. The
  // decider is copied into the click handlers, so it does not depend on the caller's copy.
  if (p.briefEnAttente()) {
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(8);
    auto* approuver = new QPushButton(QStringLiteral("Approuver"), w);
    approuver->setObjectName(QStringLiteral("approuverPoint"));
    definirRole(approuver, Role::plein);
    auto* corriger = new QPushButton(QStringLiteral("À corriger…"), w);
    corriger->setObjectName(QStringLiteral("corrigerPoint"));
    for (QPushButton* b : {approuver, corriger}) {
      // This property marks the buttons that EcranBrief::_actualiserOccupe switches on and off. A
      // decision button without it would stay clickable while a decision is being sent.
      b->setProperty("decisionBrief", true);
      b->setEnabled(!occupe);
      b->setCursor(Qt::PointingHandCursor);
      rangee->addWidget(b, 1);
    }
    QObject::connect(approuver, &QPushButton::clicked, w, [decider] { decider(QStringLiteral("approuve")); });
    QObject::connect(corriger, &QPushButton::clicked, w,
                     [decider] { decider(QStringLiteral("a_corriger")); });
    c->addLayout(rangee);
    return w;
  }
  // Pending points have returned above, so a decision other than "approuve" is shown as sent back.
  // Author and date are added when known.
  QString texte = p.brief_decision == u"approuve" ? QStringLiteral("Approuvé")
                                                  : QStringLiteral("Renvoyé pour correction");
  if (p.brief_decide_par && !p.brief_decide_par->nom.isEmpty())
    texte += QStringLiteral(" par ") + p.brief_decide_par->nom;
  if (p.brief_decide_le)
    texte += QLatin1Char(' ') + Format::relatif(*p.brief_decide_le);
  texte += QLatin1Char('.');
  auto* rangee = new QHBoxLayout;
  rangee->setSpacing(8);
  rangee->addWidget(_texte(texte, w, _style(13, couleurs::texteSecondaire), QStringLiteral("decisionFaite")),
                    1);
  auto* annuler = new QPushButton(QStringLiteral("Annuler la décision"), w);
  annuler->setObjectName(QStringLiteral("annulerDecision"));
  definirRole(annuler, Role::texte);
  annuler->setProperty("decisionBrief", true);
  annuler->setEnabled(!occupe);
  annuler->setCursor(Qt::PointingHandCursor);
  // Undoing is itself a decision: it puts the point back to "en_attente" through the same path as
  // the other two.
  QObject::connect(annuler, &QPushButton::clicked, w, [decider] { decider(QStringLiteral("en_attente")); });
  rangee->addWidget(annuler);
  c->addLayout(rangee);
  return w;
}

// The job view: the scrolling blocks and, when the brief is decidable, the bottom bar.
class _VueBrief : public QWidget {
public:
  _VueBrief(EcranBrief* ecran, QWidget* parent) : QWidget(parent), ecran_(ecran)
  {
    setObjectName(QStringLiteral("vueBrief"));
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    corps_ = new CorpsFiche(QStringLiteral("defilementBrief"), this);
    c->addWidget(corps_, 1);
    bas_ = new QFrame(this);
    bas_->setObjectName(QStringLiteral("barreDecision"));
    bas_->setAttribute(Qt::WA_StyledBackground, true);
    bas_->setStyleSheet(
        QStringLiteral("QFrame#barreDecision { background: white; border-top: 1px solid %1; }")
            .arg(theme::hex(couleurs::bordure)));
    marquerBarreBas(bas_);
    c->addWidget(bas_);
  }

  // Rebuilds everything from the job, both on first display and on each later update, so no widget
  // holds stale data. The occupe value is passed in because new buttons would otherwise start
  // enabled in the middle of a send.
  void definir(const Travail& t, bool occupe)
  {
    const bool decidable = EcranBrief::decidable(t);
    const bool parPoint = EcranBrief::parPoint(t);
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuBrief"));
    auto* blocs = new QVBoxLayout(contenu);
    blocs->setContentsMargins(0, 0, 0, 24);
    blocs->setSpacing(12);
    blocs->addWidget(_intro(t, contenu));
    // The job may have moved on since this screen was opened. The content then stays readable,
    // with the current step named and a link to the job's own page in place of the decision bar.
    if (!decidable) {
      auto* cadre = new CadreAction({}, contenu);
      cadre->setObjectName(QStringLiteral("briefDecide"));
      cadre->ajouter(
          _texte(QStringLiteral("Ce brief n’attend plus de décision : le travail est à l’étape « ") +
                     t.statut_libelle + QStringLiteral(" »."),
                 cadre, _style(15), QStringLiteral("texteBriefDecide")));
      auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir la fiche du travail"), cadre);
      ouvrir->setObjectName(QStringLiteral("ouvrirFiche"));
      ouvrir->setCursor(Qt::PointingHandCursor);
      // The handlers hold a guarded pointer to the screen and do nothing if it has gone before the
      // click is handled.
      QPointer<EcranBrief> ecran(ecran_);
      QObject::connect(ouvrir, &QPushButton::clicked, cadre, [ecran] {
        if (ecran)
          ecran->_ouvrirFiche();
      });
      auto* rangee = new QWidget(cadre);
      auto* l = new QHBoxLayout(rangee);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(ouvrir);
      l->addStretch(1);
      cadre->ajouter(rangee);
      auto* marge = new QWidget(contenu);
      auto* m = new QVBoxLayout(marge);
      m->setContentsMargins(16, 0, 16, 0);
      m->addWidget(cadre);
      blocs->addWidget(marge);
    }
    blocs->addWidget(_apercuBat(t, contenu));
    // Left empty when the brief is closed or decided as a whole; the elements section then
    // receives no builder for decision rows.
    SectionElements::ParPoint parPointDe;
    if (decidable && parPoint) {
      QPointer<EcranBrief> ecran(ecran_);
      parPointDe = [ecran, occupe](const PointDeVente& p, QWidget* parent) -> QWidget* {
        std::function<void(const QString&)> decider = [ecran, p](const QString& decision) {
          if (ecran)
            static_cast<void>(ecran->_deciderPoint(p, decision));
        };
        return _decisionPoint(p, occupe, decider, parent);
      };
    }
    blocs->addWidget(new SectionElements(t, parPointDe, {}, contenu));
    if (!t.besoins_matiere.isEmpty())
      blocs->addWidget(new SectionMatiere(t, contenu));
    blocs->addWidget(_instructions(t, contenu));
    blocs->addStretch(1);
    corps_->poser(contenu);
    _definirBas(t, decidable, parPoint, occupe);
  }

private:
  void _definirBas(const Travail& t, bool decidable, bool parPoint, bool occupe)
  {
    // A widget accepts a new layout only once the old one is gone. Deleting the layout does not
    // delete the widgets in it, hence the loop that follows, limited to direct children because
    // deeper ones are deleted with their parents.
    delete bas_->layout();
    for (QWidget* w : bas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      delete w;
    // Hidden rather than left empty, so that its border and padding do not show under a brief that
    // is already decided.
    bas_->setVisible(decidable);
    if (!decidable)
      return;
    auto* c = new QVBoxLayout(bas_);
    c->setContentsMargins(16, 12, 16, 12);
    c->setSpacing(8);
    if (parPoint) {
      QLabel* a = _texte(EcranBrief::avancement(t), bas_, _style(15), QStringLiteral("avancementPoints"));
      a->setAlignment(Qt::AlignHCenter);
      c->addWidget(a);
    }
    QPointer<EcranBrief> ecran(ecran_);
    // Builds a click handler for one action code. The task it starts is not awaited, as a click
    // has nobody to wait for it.
    const auto decider = [ecran](const QString& code) {
      return [ecran, code] {
        if (ecran)
          static_cast<void>(ecran->_decider(code));
      };
    };
    const std::optional<ActionFlux> approuver = t.action(u"approuver_brief");
    // When points are decided one by one, overall approval appears only once the server lists no
    // obstacle to it. Sending back and refusing stay available in both modes, without waiting for
    // the points.
    if (!parPoint || (approuver && approuver->blocages.isEmpty())) {
      auto* b = new QPushButton(QStringLiteral("Approuver le brief"), bas_);
      b->setObjectName(QStringLiteral("approuverBrief"));
      definirRole(b, Role::plein);
      b->setProperty("decisionBrief", true);
      b->setEnabled(!occupe);
      QObject::connect(b, &QPushButton::clicked, b, decider(QStringLiteral("approuver_brief")));
      c->addWidget(b);
    }
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(8);
    auto* renvoyer = new QPushButton(QStringLiteral("Renvoyer pour correction"), bas_);
    renvoyer->setObjectName(QStringLiteral("renvoyerBrief"));
    renvoyer->setProperty("decisionBrief", true);
    renvoyer->setEnabled(!occupe);
    QObject::connect(renvoyer, &QPushButton::clicked, renvoyer, decider(QStringLiteral("renvoyer_brief")));
    rangee->addWidget(renvoyer, 1);
    auto* refuser = new QPushButton(QStringLiteral("Refuser"), bas_);
    refuser->setObjectName(QStringLiteral("refuserBrief"));
    refuser->setProperty("decisionBrief", true);
    refuser->setFixedWidth(110);
    refuser->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; } "
                                          "QPushButton:disabled { color: %2; border-color: %2; }")
                               .arg(theme::hex(couleurs::erreur), theme::hex(couleurs::desactive)));
    refuser->setEnabled(!occupe);
    QObject::connect(refuser, &QPushButton::clicked, refuser, decider(QStringLiteral("refuser_brief")));
    rangee->addWidget(refuser);
    c->addLayout(rangee);
  }

  EcranBrief* ecran_;
  CorpsFiche* corps_;
  QFrame* bas_;
};

// The result panel: a centred column.
QWidget* _resultat(const EcranBrief::Resultat& r, std::function<void()> retour, QWidget* parent)
{
  // The free height is split 1 above to 2 below, so the panel sits a little above the middle: of
  // 300 spare pixels, about 100 go on top. The column is centred like the proof box, with a
  // maximum width of 560.
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("resultatBrief"));
  auto* page = new QVBoxLayout(w);
  page->setContentsMargins(24, 24, 24, 24);
  page->addStretch(1);
  auto* rangee = new QHBoxLayout;
  page->addLayout(rangee);
  page->addStretch(2);
  auto* colonne = new QWidget(w);
  colonne->setMaximumWidth(560);
  rangee->addStretch(1);
  rangee->addWidget(colonne, 1000);
  rangee->addStretch(1);
  auto* c = new QVBoxLayout(colonne);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(14);
  auto* icone = new QLabel(colonne);
  icone->setPixmap(
      pixmapIcone(Icone::CercleValide, QColor::fromRgba(couleurs::primaire), 56, w->devicePixelRatioF()));
  icone->setAlignment(Qt::AlignHCenter);
  c->addWidget(icone);
  QLabel* titre = _texte(r.titre, colonne,
                         _style(26, couleurs::primaire, 300) + QStringLiteral(" letter-spacing: 2.1px;"),
                         QStringLiteral("titreResultat"));
  titre->setAlignment(Qt::AlignHCenter);
  c->addWidget(titre);
  QLabel* message = _texte(r.message, colonne, _style(15), QStringLiteral("messageResultat"));
  message->setAlignment(Qt::AlignHCenter);
  c->addWidget(message);
  auto* bouton = new QPushButton(QStringLiteral("Retour"), colonne);
  bouton->setObjectName(QStringLiteral("retourResultat"));
  definirRole(bouton, Role::plein);
  bouton->setMinimumWidth(160);
  QObject::connect(bouton, &QPushButton::clicked, w, retour);
  c->addSpacing(6);
  c->addWidget(bouton, 0, Qt::AlignHCenter);
  return w;
}

// --- the per-point sheet ---

class _FeuillePoint : public Formulaire {
public:
  // The title, help text and button label depend on the decision. The base class is initialised
  // before the members, so it reads point and decision before the moves below it empty them.
  _FeuillePoint(PointDeVente point, QString decision, const QString& texte, Tenzal* tenzal, QWidget* parent)
      : Formulaire((decision == u"a_corriger" ? QStringLiteral("à corriger") : QStringLiteral("approuver")) +
                       QStringLiteral(" · ") + point.nom,
                   {.sousTitre = texte,
                    .legende = decision == u"a_corriger",
                    .libelleSoumission = decision == u"a_corriger"
                                             ? QStringLiteral("Renvoyer pour correction")
                                             : QStringLiteral("Approuver")},
                   parent),
        point_(std::move(point)), decision_(std::move(decision)), tenzal_(tenzal)
  {
    setObjectName(QStringLiteral("feuillePoint"));
    // The base form creates these labels, so they are looked up by name and restyled only if
    // found.
    if (auto* titre = findChild<QLabel*>(QStringLiteral("titreFormulaire")))
      titre->setStyleSheet(_style(22, couleurs::primaire, 600));
    if (auto* aide = findChild<QLabel*>(QStringLiteral("sousTitreFormulaire")))
      aide->setStyleSheet(_style(15));
    const bool corriger = decision_ == u"a_corriger";
    commentaire_ = new ChampTexte(
        decorationChamp(corriger ? QStringLiteral("Ce qu’il faut corriger") : QStringLiteral("Commentaire"),
                        {.alignerEnHaut = true,
                         .exemple = corriger ? QStringLiteral("Ex. : la vitrine mesure 210 cm de large")
                                             : QStringLiteral("Ex. : imprimer en priorité"),
                         .obligatoire = corriger}),
        nullptr, true);
    commentaire_->setObjectName(QStringLiteral("commentairePoint"));
    QPlainTextEdit* zone = commentaire_->zone();
    // Six lines for a correction and four for a comment, plus 16 pixels of padding. With a line
    // spacing of 20 that makes 136 and 96 pixels.
    zone->setFixedHeight((corriger ? 6 : 4) * zone->fontMetrics().lineSpacing() + 16);
    // Typing can make the comment empty or not, and that decides whether a correction may be
    // submitted.
    connect(commentaire_, &ChampTexte::texteModifie, this, [this] { _actualiser(); });
    ajouterChamp(commentaire_);

    panneauErreur_ = new QFrame;
    panneauErreur_->setObjectName(QStringLiteral("panneauErreur"));
    panneauErreur_->setStyleSheet(
        QStringLiteral("QFrame#panneauErreur { background: %1; }").arg(theme::hex(fondErreur)));
    auto* l = new QHBoxLayout(panneauErreur_);
    l->setContentsMargins(12, 10, 12, 10);
    texteErreur_ = _texte({}, panneauErreur_, _style(14, couleurs::erreur), QStringLiteral("texteErreur"));
    l->addWidget(texteErreur_);
    ajouterChamp(panneauErreur_);
    connect(this, &Formulaire::soumettre, this, [this] { static_cast<void>(_confirmer()); });
    // Sets the starting state: no error panel, and a disabled button for a correction, whose
    // comment is still empty.
    _actualiser();
  }

  ChampTexte* commentaire() const { return commentaire_; }

private:
  // A correction needs a reason, and spaces alone do not count as one. An approval is not blocked
  // by an empty comment.
  bool _bloque() const { return decision_ == u"a_corriger" && commentaire_->texte().trimmed().isEmpty(); }

  // Derives the whole appearance from the busy state, the comment and erreur_. Call it after
  // changing one of them, as _confirmer does, or the buttons and the error panel fall out of step.
  void _actualiser()
  {
    boutonSoumettre()->setText(occupe()                     ? QStringLiteral("Enregistrement…")
                               : decision_ == u"a_corriger" ? QStringLiteral("Renvoyer pour correction")
                                                            : QStringLiteral("Approuver"));
    boutonSoumettre()->setEnabled(!occupe() && !_bloque());
    boutonAnnuler()->setEnabled(!occupe());
    commentaire_->definirActif(!occupe());
    texteErreur_->setText(erreur_);
    panneauErreur_->setVisible(!erreur_.isEmpty());
  }

  // Sends the decision and closes the sheet with the updated job. On failure the sheet stays open
  // with the message and the typed comment, ready to be sent again. The test at the top also stops
  // a submission that does not come from the button.
  QCoro::Task<void> _confirmer()
  {
    if (occupe() || _bloque())
      co_return;
    definirOccupe(true);
    erreur_.clear();
    _actualiser();
    QPointer<_FeuillePoint> garde(this);
    Tenzal* tenzal = tenzal_ ? tenzal_ : services().tenzal;
    // These are copied before the wait because the sheet may be destroyed during it; after the
    // co_await, members are used only behind the guard.
    const qint64 id = point_.id;
    const QString decision = decision_;
    const QString commentaire = commentaire_->texte().trimmed();
    try {
      // Thrown inside the try so that a missing service ends in the same error panel as a server
      // failure.
      if (!tenzal)
        throw std::runtime_error("aucune façade");
      Travail r = co_await tenzal->deciderBriefDuPoint(id, decision, commentaire);
      // The server decided: every view hears of it, whether the sheet and the screen remain.
      actualisation().notifier();
      // The job travels in a std::any, and _ouvrirFeuillePoint reads it back as exactly Travail.
      // The two types must stay the same, or a saved decision would look like a cancelled one.
      if (garde)
        fermerFormulaire(this, std::any(std::move(r)));
    } catch (...) {
      if (!garde)
        co_return;
      // The busy state must end before _actualiser, which otherwise would keep the field and
      // buttons disabled under the error.
      definirOccupe(false);
      erreur_ = messageErreur(std::current_exception());
      _actualiser();
    }
  }

  PointDeVente point_;
  QString decision_;
  Tenzal* tenzal_;
  QString erreur_;
  ChampTexte* commentaire_;
  QFrame* panneauErreur_;
  QLabel* texteErreur_;
};

// Opens the sheet and waits for it to close. The result is the updated job, or nothing when the
// layer could not be opened or the sheet was closed without a decision.
QCoro::Task<std::optional<Travail>> _ouvrirFeuillePoint(QWidget* contexte, PointDeVente point,
                                                        QString decision, QString texte)
{
  Couche* couche = ouvrirCouche(contexte, false);
  if (!couche)
    co_return std::nullopt;
  // Computed before the next line, which moves decision away.
  const bool corriger = decision == u"a_corriger";
  auto* feuille = new _FeuillePoint(std::move(point), std::move(decision), texte, services().tenzal, couche);
  couche->definirContenu(feuille);
  // Only "à corriger" hands the keyboard to the comment.
  if (corriger)
    feuille->commentaire()->zone()->setFocus(Qt::OtherFocusReason);
  else
    couche->setFocus(Qt::OtherFocusReason);
  // The sheet may be gone after this wait, so it is not used again; what is needed comes through
  // the returned value.
  std::any valeur = co_await couche->fermeture();
  if (Travail* t = std::any_cast<Travail>(&valeur))
    co_return std::move(*t);
  co_return std::nullopt;
}

} // namespace

// --- rules and texts ---

bool EcranBrief::decidable(const Travail& t)
{
  // The rule is the action offered by the server, not the status. An action that is offered but
  // blocked still counts, which is the usual case while points remain undecided.
  return t.action(u"approuver_brief").has_value();
}

bool EcranBrief::parPoint(const Travail& t)
{
  // A job flagged for decisions by point but holding no points is decided as a whole, since there
  // would be nothing to click.
  return t.par_point_de_vente && !t.points_de_vente.isEmpty();
}

// A material listed in two insufficient needs appears twice, in the order of the needs.
QStringList EcranBrief::matieresManquantes(const Travail& t)
{
  QStringList r;
  for (const BesoinMatiere& b : t.besoins_matiere)
    if (!b.suffisant)
      r << b.article.designation;
  return r;
}

QStringList EcranBrief::machines(const Travail& t)
{
  QStringList r;
  for (const ElementTravail& e : t.elements)
    if (e.machine_nom_court && !e.machine_nom_court->isEmpty() && !r.contains(*e.machine_nom_court))
      r << *e.machine_nom_court;
  return r;
}

// Texts of the confirmation sheet for a whole decision. An unknown code returns the structure with
// its default values.
TextesFeuille EcranBrief::textesFeuille(const Travail& t, const QString& code)
{
  TextesFeuille f;
  if (code == u"approuver_brief") {
    const QStringList m = matieresManquantes(t);
    f.titre = QStringLiteral("approuver le brief");
    f.aide = QStringLiteral("Le travail part en file d’impression. ") + _production(m);
    f.libelle = QStringLiteral("Commentaire");
    // When material is short, the example suggests ordering the first missing one, so that the
    // comment is useful to production.
    f.exemple = m.isEmpty()
                    ? QStringLiteral("Ex. : imprimer en priorité")
                    : QStringLiteral("Ex. : commander ") + m.first() + QStringLiteral(" avant l’impression");
    f.bouton = QStringLiteral("Confirmer l’approbation");
  } else if (code == u"renvoyer_brief") {
    const QString qui = _infographiste(t, true);
    QString aide = QStringLiteral("Le brief retourne à ") + qui +
                   QStringLiteral(", qui reçoit une notification avec votre motif.");
    // Sending the whole brief back cuts the point-by-point round short, so the user is told that
    // approvals already given remain.
    if (t.par_point_de_vente)
      aide += QStringLiteral(
          " Sans attendre la décision sur chaque point de vente ; les points approuvés le restent.");
    f.titre = QStringLiteral("renvoyer pour correction");
    f.aide = aide;
    f.libelle = QStringLiteral("Ce qu’il faut corriger");
    f.exemple = QStringLiteral("Ex. : le logo arrière doit être plus grand");
    f.bouton = QStringLiteral("Renvoyer à ") + qui;
  } else if (code == u"refuser_brief") {
    f.titre = QStringLiteral("refuser le brief");
    f.aide = QStringLiteral("Le travail retourne à ") + _commercial(t) +
             QStringLiteral(", qui revoit la demande avec le client.");
    f.libelle = QStringLiteral("Motif du refus");
    f.exemple = QStringLiteral("Ex. : le client veut changer de matière");
    f.bouton = QStringLiteral("Refuser le brief");
  }
  return f;
}

// Shared by both ways a brief gets approved: the whole decision and the decision on the last
// point.
EcranBrief::Resultat EcranBrief::_approuve(const Travail& t)
{
  QString message = QStringLiteral("La production est prévenue. Le travail passe à l’étape « impression »");
  const QStringList m = machines(t);
  if (!m.isEmpty())
    message += QStringLiteral(" sur ") + m.join(QStringLiteral(" et "));
  return {QStringLiteral("brief approuvé"), message + QLatin1Char('.')};
}

// Works from the job as it was before the decision, whose designer, sales contact and machines are
// named in the message. Another code gives nothing, and _decider then shows no panel.
std::optional<EcranBrief::Resultat> EcranBrief::resultatDecision(const Travail& avant, const QString& code)
{
  if (code == u"approuver_brief")
    return _approuve(avant);
  if (code == u"renvoyer_brief")
    return Resultat{QStringLiteral("brief renvoyé"),
                    _infographiste(avant, true) +
                        QStringLiteral(" reçoit une notification avec votre motif. Le travail "
                                       "revient à l’étape « brief d’impression ».")};
  if (code == u"refuser_brief")
    return Resultat{QStringLiteral("brief refusé"),
                    _commercial(avant) +
                        QStringLiteral(" reçoit une notification avec votre motif. Le travail revient "
                                       "à l’étape « demande ».")};
  return std::nullopt;
}

// Foresees what this decision will cause, before it is sent. With A approved, B to correct and C
// pending, approving C is the last decision: aCorriger is [B] and the text announces a return.
// Sending C back gives [B, C]. Had A been pending too, approving C would give no text, and
// _deciderPoint would then send it without a sheet.
EcranBrief::AnalysePoint EcranBrief::_analyser(const Travail& t, const PointDeVente& point,
                                               const QString& decision)
{
  AnalysePoint a;
  bool autresDecides = true;
  for (const PointDeVente& p : t.points_de_vente) {
    // The point being decided is left out because its old decision is about to be replaced; the
    // new one is counted after the loop.
    if (p.id == point.id)
      continue;
    if (p.briefEnAttente())
      autresDecides = false;
    if (p.brief_decision == u"a_corriger")
      a.aCorriger << p.nom;
  }
  // Cancelling a decision reopens the point, so it cannot close the round even when the other
  // points are decided.
  a.dernier = decision != u"en_attente" && autresDecides;
  if (decision == u"a_corriger")
    a.aCorriger << point.nom;
  // A plain approval or a cancellation has no wider effect and needs no comment, so texte stays
  // empty. A correction goes further even when it is not the last, since its reason must be typed
  // in the sheet.
  if (decision != u"a_corriger" && !a.dernier)
    return a;
  // The last decision settles the brief: approved when no point is to be corrected, sent back with
  // the list of names when at least one is.
  if (a.dernier && a.aCorriger.isEmpty())
    a.texte =
        QStringLiteral(
            "Dernier point de vente : le brief est approuvé et le travail part en file d’impression. ") +
        _production(matieresManquantes(t));
  else if (a.dernier)
    a.texte = QStringLiteral("Dernier point de vente : le brief retourne à ") + _infographiste(t, false) +
              QStringLiteral(" pour corriger ") + a.aCorriger.join(QStringLiteral(", ")) +
              QStringLiteral(". Les points de vente approuvés le restent.");
  else
    a.texte =
        QStringLiteral("Le brief retournera à ") + _infographiste(t, false) +
        QStringLiteral(" quand chaque point de vente sera décidé. Les points de vente approuvés le restent.");
  return a;
}

QString EcranBrief::ligneEnvoi(const Travail& t)
{
  QStringList parties;
  const Evenement* envoi = nullptr;
  for (const Evenement& e : t.historique) {
    if (e.type != u"transition" || e.statut_apres != enAttente || !e.date)
      continue;
    // A brief can be sent several times, so the latest date wins whatever the order of the
    // history: sendings on the 3rd and the 10th show the 10th. With equal dates the first one met
    // is kept. The pointer refers into the job's own history, which outlives this call.
    if (!envoi || *e.date > *envoi->date)
      envoi = &e;
  }
  if (envoi) {
    QString s = QStringLiteral("Brief envoyé");
    if (envoi->auteur && !envoi->auteur->nom.isEmpty())
      s += QStringLiteral(" par ") + envoi->auteur->nom;
    parties << s + QLatin1Char(' ') + Format::relatif(*envoi->date);
  }
  // A proof that is not validated is left out; with neither part the line is empty and _intro adds
  // no label for it.
  if (const std::optional<Bat> bat = t.dernierBat(); bat && bat->decision == u"valide")
    parties << QStringLiteral("BAT v%1 validé par le client").arg(bat->version);
  return parties.join(QStringLiteral(" · "));
}

// Three points with two approved and one to correct begin with "2 / " and end with "approuvés · 1
// à corriger". Pending points are not counted apart. The plural follows the total, so 0 out of 3
// also reads "approuvés".
QString EcranBrief::avancement(const Travail& t)
{
  qint64 approuves = 0;
  qint64 aCorriger = 0;
  for (const PointDeVente& p : t.points_de_vente) {
    if (p.brief_decision == u"approuve")
      ++approuves;
    else if (p.brief_decision == u"a_corriger")
      ++aCorriger;
  }
  const qint64 n = t.points_de_vente.size();
  QString s = QString::number(approuves) + QStringLiteral(" / ") +
              Format::pluriel(n, QStringLiteral("point")) + QStringLiteral(" de vente ") +
              (n >= 2 ? QStringLiteral("approuvés") : QStringLiteral("approuvé"));
  if (aCorriger > 0)
    s += QStringLiteral(" · ") + QString::number(aCorriger) + QStringLiteral(" à corriger");
  return s;
}

// --- screen ---

EcranBrief::EcranBrief(qint64 travail, QWidget* parent) : QWidget(parent), id_(travail)
{
  setObjectName(QStringLiteral("EcranBrief"));
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);
  auto* barre = new BarreDetail(QStringLiteral("approbation du brief"), {}, this);
  barre->setObjectName(QStringLiteral("barreBrief"));
  barre->definirDebut(boutonRetour(this, barre));
  // Starts without a job; _apresChargement gives it one after the first successful load.
  boutonBrief_ = new BoutonBrief(std::nullopt, barre);
  auto* actualiser = boutonActualiser(barre, false);
  connect(actualiser, &QToolButton::clicked, this, [this] {
    // The loader is dropped once a result is shown, so a refresh then has nothing to do. The same
    // test guards the reload registered at the end.
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
  barre->ajouterAction(actualiser);
  barre->ajouterAction(boutonBrief_);
  colonne->addWidget(barre);

  auto* pile = new QWidget(this);
  pile_ = new QStackedLayout(pile);
  colonne->addWidget(pile, 1);
  const qint64 id = id_;
  // The first function fetches the job, the second builds the view and the third updates the
  // existing view in place. Both view functions read occupe_ when they run, not when they are
  // created, so a reload during a send gives disabled buttons.
  chargeur_ =
      new Chargeur<Travail>([id]() -> QCoro::Task<Travail> { return services().tenzal->travail(id); },
                            [this](QWidget* parent, const Travail& t, std::function<void()>) -> QWidget* {
                              auto* vue = new _VueBrief(this, parent);
                              vue->definir(t, occupe_);
                              return vue;
                            },
                            pile,
                            [this](QWidget* vue, const Travail& t) {
                              static_cast<_VueBrief*>(vue)->definir(t, occupe_);
                              return true;
                            });
  chargeur_->setObjectName(QStringLiteral("chargeurBrief"));
  pile_->addWidget(chargeur_);
  connect(chargeur_, &ChargeurBase::etatChange, this, &EcranBrief::_apresChargement);

  definirRechargement(this, [this] {
    if (chargeur_)
      static_cast<void>(chargeur_->recharger());
  });
}

EcranBrief::~EcranBrief() = default;

std::optional<Travail> EcranBrief::travailAffiche() const
{
  // After a final decision the loaded copy is out of date, so no job is reported even if one had
  // been loaded.
  if (!chargeur_ || resultat_)
    return std::nullopt;
  return chargeur_->etat().donnees;
}

void EcranBrief::_apresChargement()
{
  if (!chargeur_)
    return;
  const std::optional<Travail>& t = chargeur_->etat().donnees;
  // A state without data, as before the first load, leaves dernier_ and the button on the last job
  // known.
  if (t) {
    dernier_ = t;
    boutonBrief_->definir(dernier_);
  }
}

// Adjusts the buttons already on screen without rebuilding them. Only the marked ones change, so
// the link to the job page stays usable.
void EcranBrief::_actualiserOccupe()
{
  if (!chargeur_ || !chargeur_->vue())
    return;
  for (QPushButton* b : chargeur_->vue()->findChildren<QPushButton*>())
    if (b->property("decisionBrief").toBool())
      b->setEnabled(!occupe_);
}

void EcranBrief::_montrerResultat(Resultat r)
{
  // Set first: from here on travailAffiche reports nothing, and a decision still waiting for its
  // answer stops when it sees it.
  resultat_ = r;
  QPointer<EcranBrief> garde(this);
  panneauResultat_ = _resultat(
      r,
      [garde] {
        if (garde)
          if (Route* route = routeDe(garde))
            route->fermer();
      },
      this);
  pile_->addWidget(panneauResultat_);
  pile_->setCurrentWidget(panneauResultat_);
  // The result is final: the job is no longer loaded nor shown.
  if (chargeur_) {
    // Deletion is deferred because this can run while the loader or one of its buttons is still
    // handling an event. The pointer is cleared at once, and the other methods test it before use.
    pile_->removeWidget(chargeur_);
    chargeur_->hide();
    chargeur_->deleteLater();
    chargeur_ = nullptr;
  }
}

void EcranBrief::_ouvrirFiche()
{
  Navigateur* navigateur = Navigateur::pour(this);
  Route* route = routeDe(this);
  const qint64 id = id_;
  // The page captures the identifier by value and not this screen, which the replacement is about
  // to remove.
  auto* page = new PageTenzal([id](QWidget* parent) { return new EcranTravail(id, parent); });
  if (navigateur && route)
    navigateur->remplacer(route, page);
  else
    delete page;
}

// Runs a whole decision through the shared action sheet, then shows the result. Parameters are
// taken by value because a coroutine may outlive the caller's variables. It returns without effect
// when busy, when no job is loaded or when the job no longer offers the action.
QCoro::Task<void> EcranBrief::_decider(QString code)
{
  if (occupe_ || !chargeur_ || !chargeur_->etat().donnees)
    co_return;
  // A copy, because the loader can replace its data or be deleted during the wait, while the
  // result text still needs the job as it was.
  const Travail avant = *chargeur_->etat().donnees;
  const std::optional<ActionFlux> action = avant.action(code);
  if (!action)
    co_return;
  QPointer<EcranBrief> garde(this);
  const TextesFeuille textes = textesFeuille(avant, code);
  const std::optional<Travail> r = co_await executerAction(this, avant, *action, true, textes);
  // No job returned means that no decision was made. A result already shown by another decision is
  // not replaced.
  if (!garde || !r || resultat_)
    co_return;
  if (const std::optional<Resultat> res = resultatDecision(avant, code))
    _montrerResultat(*res);
}

// Decides one point of sale. If _analyser gives a text, the sheet explains the effect, asks for a
// comment and sends; otherwise the decision leaves at once with the buttons disabled. Both paths
// then read the new status of the job to choose between updating the view and showing the final
// result.
QCoro::Task<void> EcranBrief::_deciderPoint(PointDeVente point, QString decision)
{
  if (occupe_ || !chargeur_ || !chargeur_->etat().donnees)
    co_return;
  const Travail avant = *chargeur_->etat().donnees;
  const AnalysePoint analyse = _analyser(avant, point, decision);
  QPointer<EcranBrief> garde(this);
  std::optional<Travail> r;
  if (analyse.texte) {
    // The sheet sends the decision and notifies.
    r = co_await _ouvrirFeuillePoint(this, point, decision, *analyse.texte);
    if (!garde)
      co_return;
  } else {
    // The direct path has no sheet in front of the screen to hold back a second click, so the flag
    // and the disabled buttons do it.
    occupe_ = true;
    _actualiserOccupe();
    Tenzal* tenzal = services().tenzal;
    try {
      if (!tenzal)
        throw std::runtime_error("aucune façade");
      r = co_await tenzal->deciderBriefDuPoint(point.id, decision);
      // The server decided: the other views hear of it even when this screen has gone.
      actualisation().notifier();
    } catch (...) {
      // The error is shown and r stays empty, so the code below re-enables the buttons and then
      // stops without touching the view.
      if (garde)
        afficherErreur(this, std::current_exception());
    }
    if (!garde)
      co_return;
    // Must come before remplacer further down: the view reads occupe_ as it rebuilds, and would
    // otherwise come back with its buttons disabled.
    occupe_ = false;
    _actualiserOccupe();
  }
  if (!r || resultat_)
    co_return;
  // Other points are still to be decided, or a decision was cancelled: the view takes the job from
  // the answer without a new fetch, and a short message confirms the step.
  if (r->statut == enAttente) {
    if (chargeur_)
      chargeur_->remplacer(*r);
    QString message;
    if (decision == u"approuve")
      message = QStringLiteral("Point de vente « ") + point.nom + QStringLiteral(" » approuvé");
    else if (decision == u"a_corriger")
      message = QStringLiteral("Point de vente « ") + point.nom + QStringLiteral(" » à corriger");
    else
      message = QStringLiteral("Décision sur « ") + point.nom + QStringLiteral(" » annulée");
    afficherMessage(this, message);
    co_return;
  }
  // The round is over. Status "brief" means at least one point needs correcting; the names come
  // from the analysis made before sending, which includes the point just decided. Another status
  // is presented as an approval.
  if (r->statut == u"brief")
    _montrerResultat(
        {QStringLiteral("brief renvoyé"),
         _infographiste(avant, true) + QStringLiteral(" reçoit une notification avec les corrections de ") +
             analyse.aCorriger.join(QStringLiteral(", ")) +
             QStringLiteral(". Les points de vente approuvés le restent ; le travail revient à l’étape « "
                            "brief d’impression ».")});
  else
    _montrerResultat(_approuve(avant));
}
