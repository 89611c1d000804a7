// Input from the caller and the sysop's keyboard: Ask (a Question in, an
// Answer out) and GetInput, the positional form with its result in
// d.InputText.
#pragma once

#include "gatewright/names.h"
#include "framework/ask.h"
#include "framework/input.h"
