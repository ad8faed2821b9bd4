/*
 * Rethrows the current exception, so it can only be called inside a catch block, and turns the
 * exception into a result code.
 */
#include "ComponentEntryPoint.h"

namespace ausdk {

OSStatus ResultForCurrentException() noexcept {
    try {
        throw;
    } catch (OSStatus code) {
        return code;
    } catch (const LException& e) {
        return e.GetErrorCode();
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (...) {
        return kAUBaseErr_UnhandledException;
    }
}

}  // namespace ausdk
