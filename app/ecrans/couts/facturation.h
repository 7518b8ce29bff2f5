// The billing export screen, as the home screen and the navigation name it.
#pragma once

#include "ecrans/couts/export_facturation.h"
