// AAC-LC in an MPEG-4 file through the AAC encoder of Media Foundation (Windows 10 and later; not
// in the editions without the media features), fed with 16-bit PCM. Media Foundation is loaded at
// run time, so that the application also starts without it.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

class EncodeurAac {
public:
  // Whether the encoder can be created for this format, and the bit rate it takes (bit/s): the one
  // asked, else the lowest above it that the encoder accepts (Media Foundation's takes 96 kbit/s
  // and more); 0 with the reason in `raison` when it cannot be created.
  static int debitPossible(int frequence, int canaux, int debit, QString* raison = nullptr);

  // Creates the file and the encoder, at the bit rate of debitPossible. Throws ErreurAudio, leaving
  // nothing on disk.
  EncodeurAac(const QString& chemin, int frequence, int canaux, int debit);
  // Without terminer(), the file is left unfinished: the caller deletes it.
  ~EncodeurAac();
  EncodeurAac(const EncodeurAac&) = delete;
  EncodeurAac& operator=(const EncodeurAac&) = delete;

  // Appends 16-bit PCM samples (whole frames); false when the encoder refuses them.
  bool ecrire(const char* donnees, std::size_t octets);
  // Ends the stream and writes the file's index; false on failure.
  bool terminer();

  int debit() const; // bit/s

private:
  struct Prive;
  std::unique_ptr<Prive> d_;
};
