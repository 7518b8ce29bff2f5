// The stock screen: the articles by form with their figures and states, the journal, the supplier
// documents, the material types and the suppliers, each a view chosen by the header's chips.
#pragma once

#include "api/modeles.h"
#include "widgets/icones.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

template <typename T> class Chargeur;
class EnTeteBleu;
class Etiquette;
class OngletEnTete;
class QHBoxLayout;
class QPainter;
class QStackedLayout;
class QVBoxLayout;
enum class TonEtiquette;

enum class VueStock {
  rouleaux,
  auMetre,
  plaques,
  encres,
  consommables,
  mouvements,
  pieces,
  parametrage,
  fournisseurs
};

// "VueStock.rouleaux"…
QString texteVueStock(VueStock vue);
// The article form of an article view; empty for the other views.
QString formeDe(VueStock vue);
// The unit written after "DT HT/" in unit prices: "plaque" for "plaques", else the unit.
QString uniteDePrix(const ArticleStock& article);
// The description of an article under its designation.
QString detailArticle(const ArticleStock& article);
// The purchase cost of an article in words.
QString coutArticle(const ArticleStock& article);
// Days to the nearest whole number, halves away from zero.
QString joursArrondis(double jours);
// The state tag's text and tone.
QString texteEtat(const QString& etat);
TonEtiquette tonEtat(const QString& etat);
Etiquette* etiquetteEtat(const QString& etat, QWidget* parent);
// A sorted copy: the highlighted article first, then stock descending, then designation in
// code-unit order.
QList<ArticleStock> trierArticles(QList<ArticleStock> articles, std::optional<qint64> surligne);
// The view shown first for these articles.
VueStock vueInitiale(const QList<ArticleStock>& articles, std::optional<qint64> surligne);
// The text of the stock value line.
QString texteValeurStock(const QList<ArticleStock>& articles);

namespace stock {

// The table and the list switch at this width of the list.
inline constexpr int largeurTableau = 860;

using Ouvrir = std::function<void(const ArticleStock& article)>;

// The rows of a long list drawn by one widget, only those in view: a click opens the row's
// article. Thousands of articles cost no widget each.
class _CorpsLignes : public QWidget {
  Q_OBJECT
public:
  using Peindre = std::function<void(QPainter& p, int index, const QRect& rect, bool survol)>;
  _CorpsLignes(int nombre, int hauteur, Peindre peindre, std::function<void(int)> toucher, QWidget* parent);
  QRect rectangle(int index) const;
  QSize sizeHint() const override;
  // The tooltip of a row at this widget's width (empty: none).
  using Bulle = std::function<QString(int index, int largeur)>;
  void definirBulle(Bulle bulle) { bulle_ = std::move(bulle); }
  QString bulle(int index) const
  {
    return bulle_ && index >= 0 && index < nombre_ ? bulle_(index, width()) : QString();
  }

protected:
  bool event(QEvent* evenement) override;
  void paintEvent(QPaintEvent* evenement) override;
  void mouseMoveEvent(QMouseEvent* evenement) override;
  void mouseReleaseEvent(QMouseEvent* evenement) override;
  void leaveEvent(QEvent* evenement) override;

private:
  int _index(const QPoint& point) const;

  int nombre_;
  int hauteur_;
  Peindre peindre_;
  std::function<void(int)> toucher_;
  Bulle bulle_;
  int survol_ = -1;
};

// The widths of the table's columns after the first, which takes the rest of the row.
using LargeursColonnes = std::array<int, 6>;
// The widest each column is given, when its texts need it.
const LargeursColonnes& largeursMaximales();

// One row of the wide table: its texts, drawn by the table.
class _RangeeTableau {
public:
  _RangeeTableau(const ArticleStock& article, bool surligne);
  const ArticleStock& article() const { return article_; }
  bool surligne() const { return surligne_; }
  // The texts of the cells, in column order ("article" gives the designation).
  QStringList cellules() const;
  QString detail() const { return detail_; }
  QString bobines() const { return bobines_; }
  void peindre(QPainter& p, const QRect& r, bool survol,
               const LargeursColonnes& largeurs = largeursMaximales()) const;
  // The designation and its detail in full when either is cut at this row width, else empty.
  QString bulle(int largeur, const LargeursColonnes& largeurs = largeursMaximales()) const;
  // The width each column after the first needs for this row's texts.
  LargeursColonnes besoins() const;
  static constexpr int hauteur = 58;

private:
  ArticleStock article_;
  bool surligne_;
  QString detail_, stock_, bobines_, equivalent_, seuil_, sortie_, autonomie_;
};

// The article table, from 860 px: a header row, one row per article, and the hint under it.
class _Tableau : public QScrollArea {
  Q_OBJECT
public:
  _Tableau(const QList<ArticleStock>& articles, std::optional<qint64> surligne, Ouvrir ouvrir,
           QWidget* parent);
  QList<const _RangeeTableau*> rangees() const;
  _CorpsLignes* corps() const { return corps_; }
  // Each column as wide as its title and its texts need, up to its widest.
  const LargeursColonnes& largeurs() const { return largeurs_; }
  static QStringList titres();

private:
  std::vector<_RangeeTableau> rangees_;
  LargeursColonnes largeurs_;
  _CorpsLignes* corps_;
};

// One row of the narrow list: its texts, drawn by the list.
class _Ligne {
public:
  _Ligne(const ArticleStock& article, bool surligne);
  const ArticleStock& article() const { return article_; }
  bool surligne() const { return surligne_; }
  QString detail() const { return detail_; }
  QString stock() const { return stock_; }
  QString bobines() const { return bobines_; }
  void peindre(QPainter& p, const QRect& r, bool survol) const;
  static constexpr int hauteur = 64;

private:
  ArticleStock article_;
  bool surligne_;
  QString detail_, stock_, bobines_;
};

// The list of article rows, separated by dividers.
class _ListeLignes : public QScrollArea {
  Q_OBJECT
public:
  _ListeLignes(const QList<ArticleStock>& articles, std::optional<qint64> surligne, Ouvrir ouvrir,
               QWidget* parent);
  QList<const _Ligne*> lignes() const;
  _CorpsLignes* corps() const { return corps_; }

private:
  std::vector<_Ligne> lignes_;
  _CorpsLignes* corps_;
};

// The articles of one view: the empty state, else the table or the rows by the width available.
class _Articles : public QWidget {
  Q_OBJECT
public:
  using Recharger = std::function<QCoro::Task<>()>;
  _Articles(std::optional<qint64> surligne, Recharger recharger, QWidget* parent);
  // New articles for the view (in the server's order); the shown layout is built again.
  void definir(const QList<ArticleStock>& articles);
  const QList<ArticleStock>& tries() const { return tries_; }
  _Tableau* tableau() const { return tableau_; }
  _ListeLignes* liste() const { return liste_; }
  bool videMontre() const;
  // Which layout this width gives.
  static bool tableauPour(int largeur) { return largeur >= largeurTableau; }

  QCoro::Task<> _ouvrir(ArticleStock article);

protected:
  void resizeEvent(QResizeEvent* evenement) override;

private:
  void _disposer();

  std::optional<qint64> surligne_;
  Recharger recharger_;
  QList<ArticleStock> tries_;
  QStackedLayout* pile_;
  QWidget* vide_ = nullptr;
  QPointer<_Tableau> tableau_;
  QPointer<_ListeLignes> liste_;
};

// "Valeur du stock : …" on the blue header.
class _ValeurStock : public QLabel {
  Q_OBJECT
public:
  explicit _ValeurStock(QWidget* parent);
  void definir(const QList<ArticleStock>& articles);
};

// A header button with a 1 px white border: filled white, or transparent.
class _BoutonEnTete : public QPushButton {
  Q_OBJECT
public:
  _BoutonEnTete(Icone icone, const QString& libelle, bool plein, QWidget* parent);
};

} // namespace stock

class EcranStock : public QWidget {
  Q_OBJECT
public:
  EcranStock(std::optional<qint64> article, bool integre, QWidget* parent = nullptr);
  ~EcranStock() override;
  std::optional<qint64> article() const { return article_; }
  bool integre() const { return integre_; }

  Chargeur<QList<ArticleStock>>* chargeur() const { return chargeur_; }
  std::optional<VueStock> vue() const { return vue_; }
  int compteurPieces() const { return compteurPieces_; }
  // The chips shown, in order.
  QList<OngletEnTete*> puces() const;
  QWidget* vueCourante() const;

  void _choisir(VueStock vue);
  void _actualiser();
  // The refresh button's and F5's: the articles, and the view shown under the header.
  void _actualiserAvecVue();
  QCoro::Task<> _recharger();
  QCoro::Task<> _reception();
  QCoro::Task<> _facture();
  QCoro::Task<> _inventaire();

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
  void _majHauteurPuces();
  void _construire(QWidget* parent);
  void _appliquer(const QList<ArticleStock>& articles);
  void _majPuces();
  void _majVue();

  std::optional<qint64> article_;
  bool integre_;
  Chargeur<QList<ArticleStock>>* chargeur_ = nullptr;
  std::optional<VueStock> vue_;
  int compteurPieces_ = 0;
  int piecesConstruites_ = -1;
  bool gerer_ = false;
  bool couts_ = false;
  QList<ArticleStock> articles_;

  QPointer<QWidget> corps_;
  EnTeteBleu* entete_ = nullptr;
  QLabel* note_ = nullptr;
  stock::_ValeurStock* valeur_ = nullptr;
  QWidget* boutons_ = nullptr;
  QScrollArea* zonePuces_ = nullptr;
  QWidget* rangeePuces_ = nullptr;
  QHBoxLayout* dansPuces_ = nullptr;
  std::vector<std::pair<VueStock, OngletEnTete*>> puces_;
  QStackedLayout* vues_ = nullptr;
  std::vector<std::pair<VueStock, QPointer<QWidget>>> vuesConstruites_;
};
