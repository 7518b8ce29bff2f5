// Labels that never widen their page: a word-wrapped one that breaks inside a word wider than its
// column, and a one-line one cut with an ellipsis.
#pragma once

#include <QLabel>

// A word-wrapped label that remembers its height for the widths last asked.
//
// QLabel lays its text out again at every height-for-width question, and a layout asks it several
// times in each pass (minimum and preferred height, at each level that was invalidated): a form
// with many such labels spent most of a key press there.
//
// A plain text whose word is wider than the column breaks inside that word, where a QLabel would
// ask for the word's width and push its page past the window.
class TexteMultiligne : public QLabel {
public:
  explicit TexteMultiligne(QWidget* parent = nullptr);
  explicit TexteMultiligne(const QString& texte, QWidget* parent = nullptr);

  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* evenement) override;
  void paintEvent(QPaintEvent* evenement) override;

private:
  struct Hauteur {
    int largeur = -1;
    int hauteur = 0;
    bool coupe = false; // a word is wider than the width: the text breaks inside it
  };
  void _oublier() const;
  void _verifier() const;
  const Hauteur& _pour(int largeur) const;
  // Plain wrapped text: the cases drawn here when a word is wider than the column.
  bool _brut() const;
  int _extraLargeur() const;
  int _extraHauteur() const;

  // What the heights were computed for; any difference forgets them.
  mutable QString texte_;
  mutable Qt::TextFormat format_ = Qt::AutoText;
  mutable int marge_ = 0;
  mutable int retrait_ = -1;
  mutable Hauteur hauteurs_[2];
  mutable int prochaine_ = 0;
};

// A label of at most `lignes` lines: the text wraps (inside a word wider than the line too), and
// what does not fit ends the last line with "…"; the whole text is then its tooltip.
class TexteLimite : public QLabel {
public:
  explicit TexteLimite(int lignes, QWidget* parent = nullptr);

  void definirTexte(const QString& texte);
  QString texteComplet() const { return complet_; }
  // Whether the text shown is cut at the current width.
  bool coupe() const { return coupe_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int largeur) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;

private:
  // The lines shown at that width, and whether the text had to be cut.
  QStringList _lignes(int largeur, bool* coupe) const;
  void _couper();

  int lignes_;
  QString complet_;
  bool coupe_ = false;
};

// A one-line label cut with an ellipsis when it is narrower than its text, which its tooltip then
// shows whole. It asks for its text's width but takes less when the row has no more.
class TexteLigne : public QLabel {
public:
  explicit TexteLigne(QWidget* parent = nullptr);
  explicit TexteLigne(const QString& texte, QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;
  // True when the text is cut at the label's present width.
  bool coupe() const;

protected:
  void paintEvent(QPaintEvent* evenement) override;
  void resizeEvent(QResizeEvent* evenement) override;
  bool event(QEvent* evenement) override;

private:
  void _bulle();
  bool bulleAuto_ = false; // the tooltip is ours, the whole text
};
