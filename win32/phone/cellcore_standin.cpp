// cellcore.dll on the host's side: the cellular extension's operator query, answered from the
// scenario's phone status that the coredll stand-in holds.
#include "phone_api.h"
#include "phone_status.h"

#include <algorithm>
#include <iterator>

extern "C" LONG WINAPI lineGetCurrentOperator(DWORD line, kavri::LineOperator* lineOperator) {
    const kavri::phone::PhoneStatus& phone = *KavriPhoneStatus();
    if (line == 0 || line > phone.lines.size() || lineOperator == nullptr || !phone.operatorName) {
        return kavri::phone::operationUnavailable;
    }
    *lineOperator = kavri::LineOperator{};
    const std::wstring& name = *phone.operatorName;
    const size_t length = std::min(name.size(), std::size(lineOperator->lpszLongName) - 1);
    std::copy_n(name.begin(), length, lineOperator->lpszLongName);
    return 0;
}
