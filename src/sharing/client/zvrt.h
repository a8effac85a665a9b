/*
 * Holds the messages of the sharing features as string members whose initializers are the built-in
 * wording, and gives out one table for the whole program. T() returns a mutable reference, so a
 * text assigned through it is what later readers get.
 */
#pragma once
// The texts the sharing features show, with their built-in wording.

#include <string>

namespace apo::sharing {

struct ZVRT {
    std::string Sharing_No_Connection = "No connection";
    std::string Sharing_No_Server = "Connection to server lost";
    std::string Sharing_Upload_Success = "Rocket uploaded";
    std::string Sharing_Upload_Failed = "Upload failed";
    std::string Sharing_Vote_Placed = "";
    std::string Sharing_Vote_Revoked = "";
    std::string Sharing_Vote_Failed = "";
    std::string Sharing_Nothing_To_See = "";
    std::string Sharing_Wait_Request = "";
    std::string Sharing_Old_Version = "此版本已覆盖，请更新";
    std::string Sharing_New_Version = "不知何故，您正在使用更新的版本？巫术?!";
    std::string Sharing_Old_Protocol = "此版本已覆盖，请更新";
    std::string Sharing_New_Protocol = "不知何故，您正在使用更新的版本？巫术?!";
    std::string STP_Request_Timeout = "无法连接到服务器";
    std::string STP_Old_Credentials = "";
    std::string STP_Reconnected = "Reconnected";

    // The table in use.
    static inline ZVRT& T() {
        // Constructed on the first call, once even if several threads arrive together.
        static ZVRT table;
        return table;
    }
};

}  // namespace apo::sharing
