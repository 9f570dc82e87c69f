// Sets (or removes, with a null value) one environment variable for the
// life of the object and puts the old state back afterwards, also when a
// test ends early on a failed assertion.
#pragma once

#include <cstdlib>
#include <string>

class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    bool had_;
    std::string old_;
};
