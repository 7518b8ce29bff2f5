// Every model read from the server's answers, and the shared readers.
#pragma once

#include "api/modeles/administration.h"
#include "api/modeles/conge.h"
#include "api/modeles/couts.h"
#include "api/modeles/element.h"
#include "api/modeles/lecture.h"
#include "api/modeles/liste.h"
#include "api/modeles/machine.h"
#include "api/modeles/magasin.h"
#include "api/modeles/personne.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateur.h"
#include "api/modeles/vehicule.h"
