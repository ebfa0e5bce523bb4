#include "app/core/ObservedModel.h"

// The observation machinery is all in its header; this source gives its signals their meta-object.

#include "moc_ObservedModel.cpp"
