#pragma once
// Where the features meet: every effect of one feature on another, and every question one asks of
// another, connected in one place (FeatureWiring.cpp).

namespace app {

class AppModel;

/// Connects the model's features to one another; called once, when the model has made them.
void wireFeatures(AppModel& model);

}  // namespace app
