// Mail delivery of the suite's reports.
//
// Settings (installation settings, table INS; never logged or shown):
//   CORREO_SERVIDOR   the SMTP server as a URL ("smtp://correo.vorn.co:587", "smtps://..."); blank:
//                     no server, messages go to the outbox folder
//   CORREO_REMITENTE  the sender's address
//   CORREO_USUARIO, CORREO_CLAVE   the server's credentials (blank: none)
//   CORREO_BANDEJA    the outbox folder (default ".\salidas\correo")
//   CORREO:<company>:<procedure>, else CORREO:<company>   the recipients, separated by "," or ";"
#pragma once
#include <string>
#include <vector>

namespace qx::qsf55 {

struct Attachment {
  std::string path;  // its name in the message is the file's own name
  std::string type;  // MIME type
};

// A whole message in the Internet message format (RFC 5322, MIME multipart): a short text and
// the attachments in base64.
std::string mailMessage(const std::string& from, const std::vector<std::string>& to,
                        const std::string& subject, const std::string& text,
                        const std::vector<Attachment>& attachments);

// Sends the pages listed in listFile (a ".wsy" file: the layout line, then one page picture per
// line) and the report's PDF beside it (the list file's name with ".pdf" instead of ".wsy", when
// it exists) to the recipients of company and procedure. Without a server the message is written
// as a ".eml" file into the outbox folder and the user is told where; a failed send is shown with
// the server's answer. The other text arguments of the suite's call are not used. Returns an
// empty text when the message was sent or written, else what went wrong (the user was told).
std::string O_ENVIARMAIL(const std::string& listFile, const std::string& procedure,
                         const std::string& company, const std::string& = {},
                         const std::string& = {});

}  // namespace qx::qsf55
