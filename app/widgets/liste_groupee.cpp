#include "widgets/liste_groupee.h"

#include "coquille/theme.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

ListeGroupee::ListeGroupee(const OptionsListeGroupee& options, Construire construire, Ajouter ajouter,
                           QWidget* parent)
    : QScrollArea(parent), options_(options), construire_(std::move(construire)), ajouter_(std::move(ajouter))
{
  setObjectName(options_.nom);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contenu_ = new QWidget;
  contenu_->setObjectName(QStringLiteral("contenuDefilant"));
  colonne_ = new QVBoxLayout(contenu_);
  colonne_->setContentsMargins(0, 0, 0, 32);
  colonne_->setSpacing(0);
  setWidget(contenu_);
}

void ListeGroupee::definir(const std::vector<Entree>& entrees, const QString& texteVide)
{
  // The layout is filled again in order; the widgets themselves stay. It is switched off
  // meanwhile, and laid out once at the end: each row shown would otherwise lay the whole list
  // out again at once, which grows with the square of the rows.
  colonne_->setEnabled(false);
  while (QLayoutItem* item = colonne_->takeAt(0))
    delete item;
  QSet<QWidget*> montres;
  auto poser = [&](QWidget* w) {
    colonne_->addWidget(w);
    montres.insert(w);
  };
  if (entrees.empty()) {
    if (!vide_) {
      vide_ = new Vide(texteVide, options_.iconeVide, contenu_);
      vide_->setObjectName(options_.nomVide);
    }
    vide_->definirTexte(texteVide);
    poser(vide_);
  }
  const QString* groupe = nullptr;
  int entetes = 0;
  for (const Entree& e : entrees) {
    if (!groupe || *groupe != e.groupe) {
      groupe = &e.groupe;
      QLabel* entete = _entete(entetes++);
      entete->setText(e.groupe.toLower());
      poser(entete);
    }
    poser(_ligne(e.id));
  }
  if (ajouter_) {
    if (!boutonAjouter_) {
      auto* ajouter = new QPushButton(qicone(Icone::Plus, QColor::fromRgba(couleurs::primaire), 20),
                                      options_.libelleAjouter, contenu_);
      ajouter->setObjectName(options_.nomAjouter);
      ajouter->setCursor(Qt::PointingHandCursor);
      connect(ajouter, &QPushButton::clicked, this, [this] { ajouter_(); });
      boutonAjouter_ = new QWidget(contenu_);
      auto* dansMarge = new QHBoxLayout(boutonAjouter_);
      dansMarge->setContentsMargins(16, 16, 16, 0);
      dansMarge->addWidget(ajouter);
    }
    poser(boutonAjouter_);
  }
  colonne_->addStretch(1);
  for (QWidget* w : contenu_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    w->setVisible(montres.contains(w));
  colonne_->setEnabled(true);
  colonne_->activate();
}

void ListeGroupee::oublierLignes()
{
  for (QWidget* l : std::as_const(lignes_)) {
    colonne_->removeWidget(l);
    l->hide();
    l->deleteLater();
  }
  lignes_.clear();
}

QWidget* ListeGroupee::_ligne(qint64 id)
{
  QWidget*& ligne = lignes_[id];
  if (!ligne)
    ligne = construire_(id, contenu_);
  return ligne;
}

QLabel* ListeGroupee::_entete(int index)
{
  while (entetes_.size() <= index) {
    auto* entete = new QLabel(contenu_);
    entete->setObjectName(options_.nomEntete);
    entete->setTextFormat(Qt::PlainText);
    QFont f = entete->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.6);
    entete->setFont(f);
    entete->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(couleurs::texteSecondaire)));
    entete->setContentsMargins(16, 16, 16, 6);
    entetes_ << entete;
  }
  return entetes_[index];
}

QList<QWidget*> ListeGroupee::lignesMontrees() const
{
  QList<QWidget*> r;
  const QSet<QWidget*> lignes(lignes_.cbegin(), lignes_.cend());
  for (int i = 0; i < colonne_->count(); ++i)
    if (QWidget* w = colonne_->itemAt(i)->widget(); w && lignes.contains(w))
      r << w;
  return r;
}

QStringList ListeGroupee::entetes() const
{
  QStringList r;
  for (int i = 0; i < colonne_->count(); ++i)
    if (auto* l = qobject_cast<QLabel*>(colonne_->itemAt(i)->widget());
        l && entetes_.contains(l))
      r << l->text();
  return r;
}

QString ListeGroupee::texteVide() const
{
  for (int i = 0; i < colonne_->count(); ++i)
    if (auto* v = qobject_cast<Vide*>(colonne_->itemAt(i)->widget()))
      return v->texte();
  return {};
}
