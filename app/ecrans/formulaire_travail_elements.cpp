#include "ecrans/formulaire_travail_elements.h"
