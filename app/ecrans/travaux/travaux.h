// Jobs: the jobs tab, the job screen and the brief approval screen.
#pragma once

#include "ecrans/travaux/ecran_brief.h"
#include "ecrans/travaux/ecran_travail.h"
#include "ecrans/travaux/ecran_travaux.h"
