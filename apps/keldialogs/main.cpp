#include <iostream>

#include "KELDialogs.h"
#include "platforms/Select.h"

int main() {
  kel::platforms::Install();
  kel::RegisterKELClasses();
  std::cout << "keldialogs\n";
  return 0;
}
