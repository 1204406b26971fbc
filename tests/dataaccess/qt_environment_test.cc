// One QApplication and one application object for every test of this
// executable; error boxes and questions go to hooks the tests set.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/application.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "dataaccess_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    Application = new TApplication;
    Application->Title = "Lorvane";
  }
  void TearDown() override {
    delete Application;
    Application = nullptr;
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
