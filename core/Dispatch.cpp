// Hands the set request to its family packer and the reply body to its family unpacker.
#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/packBatch.h"
#include "batch/unpackBatch.h"
#include "config/PathCheck.h"
#include "core/CardMask.h"
#include "core/InputDetail.h"
#include "core/LinkTable.h"
#include "core/Messages.h"
#include "core/PackSupport.h"
#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "core/VelquinImpl.h"
#include "core/XmlContent.h"
#include "core/common.h"
#include "manage/packManage.h"
#include "manage/unpackManage.h"
#include "payment/packPayment.h"
#include "payment/unpackPayment.h"
#include "report/packReport.h"
#include "report/unpackReport.h"

namespace velquin {

namespace {

constexpr std::string_view kPackTrans = "Velquin::Velquin::packTrans";
constexpr std::string_view kUnpackTrans = "Velquin::Velquin::unpackTrans";
constexpr std::string_view kVerifyPath = "Velquin::Velquin::verifyPath";

std::string packError(int32_t code) {
    return msg::kPackError + std::to_string(code);
}

// The two digits after the command letter ("T01" -> 1); none when item 0 is no command code.
std::optional<int32_t> commandNumber(const std::string& code) {
    // Only the two digits are checked here; the first character may be anything. The cast matters
    // because isdigit is undefined for negative char values, which bytes above 0x7F can give.
    if (code.size() < 3 || !std::isdigit(static_cast<unsigned char>(code[1])) ||
        !std::isdigit(static_cast<unsigned char>(code[2])))
        return std::nullopt;
    return (code[1] - '0') * 10 + (code[2] - '0');
}

// The reply command that answers a request frame (STX, command code, ...): the same letter
// and the next number ("T00" -> "T01"); none when the frame holds no command code.
std::optional<std::string> answerTo(const std::string& frame) {
    // Four bytes are the least that hold the leading control byte and a three-character code.
    if (frame.size() < 4) return std::nullopt;
    std::string request = frame.substr(1, 3);
    std::optional<int32_t> number = commandNumber(request);
    // 99 has no answer, because 100 would not fit into the two digits of a reply code.
    if (!number || *number >= 99) return std::nullopt;
    const int32_t next = *number + 1;
    // Both digits are rebuilt from the number so that a carry works: "T09" gives next = 10 and so
    // "T10".
    return std::string{request[0], static_cast<char>('0' + next / 10),
                       static_cast<char>('0' + next % 10)};
}

std::string name(std::span<const std::string_view> table, int64_t index,
                 std::string_view fallback) {
    return std::string(common::nameAt(table, index, fallback));
}

// A 1-based selector: names[selector - 1].
std::string name1(std::span<const std::string_view> table, int64_t selector,
                  std::string_view fallback) {
    return name(table, selector - 1, fallback);
}

using Impl = VelquinAccess::Impl;
using Items = std::vector<std::string>;

// How the terminal answered: the result code and text of the unpacked response.
struct Answer {
    std::string code;
    std::string text;
};

template <class Response>
std::optional<Answer> answerOf(const std::unique_ptr<Response>& response) {
    if (!response) return std::nullopt;
    return Answer{response->ResultCode.value_or(""), response->ResultTxt.value_or("")};
}

// One row per request family: its request and packer, the folder check of a request that
// saves a signature, its unpacker and response, and the summary record of the answer.
struct Family {
    processType type;
    const char* request;   // in the packer's failure record: "paymentrequest"
    const char* response;  // in the unpacker's failure record: "PaymentResponse"
    bool (*isSet)(const Impl&);
    // The family's packer on the set request, appending to m_sRequest.
    int32_t (*pack)(Impl&);
    // The signature folder the request names, checked once it is packed; none when the
    // request saves no signature.
    const std::string* (*signatureFolder)(const Impl&);
    // Without a request at unpack time: the result text and record; none when the family
    // unpacks (and sums up) with a default request.
    const char* noRequestMsg;
    const char* noRequestRecord;
    // The family's unpacker, into the family's response.
    int32_t (*unpack)(Impl&, int32_t command, const Items& items);
    std::optional<Answer> (*answer)(const Impl&);
    // The summary record: what was asked ("Payment_CREDIT_SALE"), then success or failure
    // and the terminal's result text.
    std::string (*summary)(const Impl&);
    const char* success;
    const char* failure;
};

const Family kFamilies[] = {
    {.type = processType::PAYMENT,
     .request = "paymentrequest",
     .response = "PaymentResponse",
     .isSet = [](const Impl& d) { return d.m_paymentrequest.has_value(); },
     .pack =
         [](Impl& d) {
             return packPayment::pack(&*d.m_paymentrequest, d.m_sRequest, &d.m_transResult.Detail);
         },
     .signatureFolder = [](const Impl& d) { return &d.m_paymentrequest->SigSavePath; },
     .noRequestMsg = msg::kNoPaymentRequest,
     .noRequestRecord = "Invalid ptr of PAYMENT REQUEST",
     .unpack =
         [](Impl& d, int32_t command, const Items& items) {
             return unpackPayment().unpack(command, items, d.m_paymentresponse,
                                           d.m_paymentrequest->TenderType, d.m_SigSavePath);
         },
     .answer = [](const Impl& d) { return answerOf(d.m_paymentresponse); },
     .summary =
         [](const Impl& d) {
             const PaymentRequest& req = *d.m_paymentrequest;
             return "Payment_" + name(common::slTrend, req.TenderType, "TenderType(NULL)") + "_" +
                    name(common::slTrans, req.TransType, "TransType(NULL)");
         },
     .success = " Success!",
     .failure = " Fail!,ResultTxt ="},
    {.type = processType::MANAGE,
     .request = "managerequest",
     .response = "ManageResponse",
     .isSet = [](const Impl& d) { return d.m_managerequest.has_value(); },
     .pack =
         [](Impl& d) {
             return packManage::pack(&*d.m_managerequest, d.m_sRequest,
                                     uploadPieceOver(d.m_linkRow), &d.m_transResult.Detail);
         },
     .signatureFolder = [](const Impl& d) -> const std::string* {
         const ManageRequest& req = *d.m_managerequest;
         return req.TransType == 5 ? &req.SigSavePath : nullptr;  // GETSIGNATURE
     },
     .noRequestMsg = nullptr,
     .noRequestRecord = nullptr,
     .unpack =
         [](Impl& d, int32_t command, const Items& items) {
             return unpackManage().unpack(command, items, d.m_manageresponse, d.m_SigSavePath);
         },
     .answer = [](const Impl& d) { return answerOf(d.m_manageresponse); },
     .summary =
         [](const Impl& d) {
             ManageRequest req = d.m_managerequest.value_or(ManageRequest{});
             return "Manage_" + name1(common::slManageTrans, req.TransType, "TransType(NULL)") +
                    "_" + name(common::slTrend_x, req.EDCType, "EDCType(NULL)");
         },
     .success = " Success!",
     .failure = " Fail!,ResultTxt ="},
    {.type = processType::BATCH,
     .request = "batchrequest",
     .response = "BatchResponse",
     .isSet = [](const Impl& d) { return d.m_batchrequest.has_value(); },
     .pack =
         [](Impl& d) {
             return packBatch::pack(&*d.m_batchrequest, d.m_sRequest, &d.m_transResult.Detail);
         },
     .signatureFolder = [](const Impl&) -> const std::string* { return nullptr; },
     .noRequestMsg = nullptr,
     .noRequestRecord = nullptr,
     .unpack =
         [](Impl& d, int32_t command, const Items& items) {
             return unpackBatch().unpack(command, items, d.m_batchresponse);
         },
     .answer = [](const Impl& d) { return answerOf(d.m_batchresponse); },
     .summary =
         [](const Impl& d) {
             BatchRequest req = d.m_batchrequest.value_or(BatchRequest{});
             return "Batch_" + name1(common::slBatchTrans, req.TransType, "TransType(NULL)") + "_" +
                    name(common::slTrend_x, req.EDCType, "EDCType(NULL)");
         },
     .success = " Success!",
     .failure = " Fail!,ResultTxt ="},
    {.type = processType::REPORT,
     .request = "reportrequest",
     .response = "ReportResponse",
     .isSet = [](const Impl& d) { return d.m_reportrequest.has_value(); },
     .pack =
         [](Impl& d) {
             return packReport::pack(&*d.m_reportrequest, d.m_sRequest, &d.m_transResult.Detail);
         },
     .signatureFolder = [](const Impl&) -> const std::string* { return nullptr; },
     .noRequestMsg = msg::kNoReportRequest,
     .noRequestRecord = "Invalid ptr of REPORT REQUEST",
     .unpack =
         [](Impl& d, int32_t command, const Items& items) {
             return unpackReport().unpack(command, items, d.m_reportresponse,
                                          d.m_reportrequest->EDCType);
         },
     .answer = [](const Impl& d) { return answerOf(d.m_reportresponse); },
     .summary =
         [](const Impl& d) {
             const ReportRequest& req = *d.m_reportrequest;
             // The payment type names start at 1: 0 ("UNKNOWN") has no name here.
             const std::string paymentType =
                 req.PaymentType >= 1 ? name(common::slTrans, req.PaymentType, "PaymentType(NULL)")
                                      : "PaymentType(NULL)";
             return "Report_" + name1(common::slReportTrans, req.TransType, "TransType(NULL)") +
                    "_" + name(common::slTrend_x, req.EDCType, "EDCType(NULL)") + "_" +
                    name1(common::slCardType, req.CardType, "CardType(NULL)") + "_" + paymentType;
         },
     .success = " Succecss!",
     .failure = " Fail!ResultTxt ="},
};

const Family* familyOf(processType type) {
    for (const Family& family : kFamilies)
        if (family.type == type) return &family;
    return nullptr;
}

}  // namespace

int32_t Velquin::Impl::packTrans() {
    // At most one request is set: setting one clears the others.
    const Family* family = nullptr;
    for (const Family& row : kFamilies) {
        if (row.isSet(*this)) {
            family = &row;
            break;
        }
    }
    if (!family) {
        m_ProcessType = processType::UNKNOWN;
        m_transResult.Msg = msg::kRequestNotSet;
        m_transResult.Detail =
            "no request is set: expected one given with setPaymentRequest, setManageRequest, "
            "setBatchRequest or setReportRequest before ProcessTrans";
        logError(__LINE__, kPackTrans, "REQUESTNOTSET ERROR");
        return packcode::kNotSet;
    }
    m_ProcessType = family->type;
    int32_t r = family->pack(*this);
    if (r < 0) {
        // An upload whose file gives no piece has nothing to send.
        m_transResult.Msg = r == packcode::kNothingToSend ? msg::kReadError : packError(r);
        logError(__LINE__, kPackTrans,
                 "Pack " + std::string(family->request) + " error =" + std::to_string(r));
        return r;
    }
    if (const std::string* folder = family->signatureFolder(*this)) {
        int32_t s = verifyPath(*folder);
        if (s < 0) {
            logError(__LINE__, kPackTrans, "The signature save path invalid");
            m_transResult.Msg = packError(s);
            return s;
        }
    }
    return 0;
}

int32_t Velquin::Impl::verifyPath(const std::string& path) {
    std::string normalized;
    std::string_view why;
    switch (checkFolder(path, &normalized)) {
        case FolderCheck::Usable:
            m_SigSavePath = normalized;
            return 0;
        case FolderCheck::Invalid:
            logError(__LINE__, kVerifyPath, "Path invalid");
            why = ", which is no folder name";
            break;
        case FolderCheck::Missing:
            logError(__LINE__, kVerifyPath, "Path not exists");
            why = ", which does not exist";
            break;
        case FolderCheck::NotWritable:
            logError(__LINE__, kVerifyPath, "The desticated folder are proctected");
            why = ", which this process may not write to";
            break;
    }
    m_transResult.Detail = inputdetail::detail(
        "SigSavePath", inputdetail::textIs(path) + std::string(why), inputdetail::kSigSavePath);
    return packcode::kBadSignatureFolder;
}

std::string Velquin::Impl::otherPaymentAnswered() const {
    // Only an ASCII one: another goes out in the frame's code page and may come back as
    // other characters.
    const std::string& sent = m_sentECRRefNum;
    if (m_ProcessType != processType::PAYMENT || !m_paymentresponse || sent.empty() ||
        std::any_of(sent.begin(), sent.end(), [](char c) { return (c & 0x80) != 0; })) {
        return "";
    }
    std::string expected;
    xml::appendText(expected, sent);
    const std::string named = common::readFromExt(m_paymentresponse->ExtData, "ECRRefNum");
    if (named.empty() || named == expected) return "";
    return "the reply names ECRRefNum " + maskCardNumbers(named) + ", not " + sent +
           ": it answers another payment";
}

void Velquin::Impl::unpackTrans() {
    auto fail = [this](int32_t line, const char* msg, const std::string& record) {
        m_transResult.Code = ProcessTransResultCode::ERROR;
        m_transResult.Msg = msg;
        logError(line, kUnpackTrans, record);
    };
    if (m_sResponse.size() < 3) {
        fail(__LINE__, msg::kUnpackShort, "unpackTrans,response length < 3");
        return;
    }
    std::vector<std::string> items = splitKeepEmpty(m_sResponse, std::string_view(&common::FS, 1));
    std::optional<int32_t> command = commandNumber(items[0]);
    if (!command) {
        // A reply must start with a command code (a letter and two digits).
        fail(__LINE__, msg::kUnpackError,
             "unpackTrans,invalid command =" + maskCardNumbers(items[0]));
        return;
    }
    // Only the answer to the request that went out is unpacked: a reply of another command
    // (one a terminal still delivers for an earlier, abandoned transaction) says nothing
    // about this one, whatever its result code.
    // The cancel's own reply "A15" may answer a management request the cancel ended.
    if (!m_sRequest.empty()) {
        std::optional<std::string> expected = answerTo(m_sRequest.front());
        const bool cancelAnswer = items[0] == "A15" && expected && (*expected)[0] == 'A';
        if (expected && items[0] != *expected && !cancelAnswer) {
            const std::string what = "the reply " + maskCardNumbers(items[0]) +
                                     " does not answer the request " +
                                     m_sRequest.front().substr(1, 3);
            fail(__LINE__, msg::kUnpackError, "unpackTrans," + what);
            m_transResult.Detail = what;
            return;
        }
    }

    const Family* family = familyOf(m_ProcessType);
    if (!family) {
        fail(__LINE__, msg::kUnknownRequest, msg::kUnknownRequest);
        return;
    }
    if (family->noRequestMsg != nullptr && !family->isSet(*this)) {
        fail(__LINE__, family->noRequestMsg, family->noRequestRecord);
        return;
    }
    int32_t u = family->unpack(*this, *command, items);
    if (std::optional<Answer> answer = u >= 0 ? family->answer(*this) : std::nullopt) {
        // One record per transaction saying what was done and how the terminal answered.
        const std::string what = family->summary(*this);
        if (answer->code == "000000") {
            logDebug(__LINE__, kUnpackTrans, what + family->success);
        } else {
            // The terminal's free text: the fail-closed rule.
            logError(__LINE__, kUnpackTrans,
                     what + family->failure + maskCardNumbers(answer->text));
        }
    }
    if (u < 0) {
        fail(__LINE__, msg::kUnpackError,
             std::string("unpack ") + family->response + " Error =" + std::to_string(u));
        return;
    }
    if (std::string other = otherPaymentAnswered(); !other.empty()) {
        m_paymentresponse.reset();
        fail(__LINE__, msg::kUnpackError, "unpackTrans," + other);
        m_transResult.Detail = other;
        return;
    }
    m_transResult.Code = ProcessTransResultCode::OK;
    m_transResult.Msg = msg::kSucc;
}

}  // namespace velquin
