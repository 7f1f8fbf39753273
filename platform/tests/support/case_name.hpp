#pragma once
// Parameterised cases carry a `name`: the instantiated tests are named after it, and each case's
// PrintTo prints it too, so ctest's listing and failure reports stay one readable line.
#include <string>

#include <gtest/gtest.h>

namespace velmora::testing {

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace velmora::testing
