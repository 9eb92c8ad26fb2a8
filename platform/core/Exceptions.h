// Exception classes of the class library: every failure is an exception that
// carries a message and can name its class, as error texts and faults show it.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char *what() const noexcept override { return Message.c_str(); }
  virtual const char *ClassName() const { return "Exception"; }

  std::string Message;
};

// Declares an exception class that only differs from its base by its name.
#define VLX_DECLARE_EXCEPTION(Name, Base)                                                          \
  class Name : public Base {                                                                       \
  public:                                                                                          \
    using Base::Base;                                                                              \
    const char *ClassName() const override { return #Name; }                                       \
  };

// The silent exception: it ends an operation without being shown to anybody.
VLX_DECLARE_EXCEPTION(EAbort, Exception)
VLX_DECLARE_EXCEPTION(EConvertError, Exception)
VLX_DECLARE_EXCEPTION(EInOutError, Exception)
VLX_DECLARE_EXCEPTION(EStreamError, Exception)
VLX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VLX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VLX_DECLARE_EXCEPTION(EFilerError, EStreamError)
VLX_DECLARE_EXCEPTION(EReadError, EFilerError)
VLX_DECLARE_EXCEPTION(EWriteError, EFilerError)
VLX_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VLX_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
VLX_DECLARE_EXCEPTION(EListError, Exception)
VLX_DECLARE_EXCEPTION(EStringListError, Exception)
VLX_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VLX_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VLX_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VLX_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory)
VLX_DECLARE_EXCEPTION(EVariantError, Exception)
VLX_DECLARE_EXCEPTION(EIntError, Exception)
VLX_DECLARE_EXCEPTION(EDivByZero, EIntError)
VLX_DECLARE_EXCEPTION(ERangeError, EIntError)
VLX_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VLX_DECLARE_EXCEPTION(EMathError, Exception)
VLX_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VLX_DECLARE_EXCEPTION(EOverflow, EMathError)
VLX_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VLX_DECLARE_EXCEPTION(EComponentError, Exception)
VLX_DECLARE_EXCEPTION(EPropertyError, Exception)
VLX_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VLX_DECLARE_EXCEPTION(EPrinter, Exception)
VLX_DECLARE_EXCEPTION(EDatabaseError, Exception)
