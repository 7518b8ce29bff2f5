/*
 * Adds five counts of a store's summary into one total.
 */
#include "outils/mobilier.h"

qint64 mobilierMesure(const MagasinResume& m)
{
  return m.nb_tg + m.nb_cp + m.nb_ac + m.nb_vitrines + m.nb_murs;
}
