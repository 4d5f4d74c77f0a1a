/*
 * Builds the HTML pages for signing in, for a failed sign-in, for a confirmed e-mail address and
 * for the local mailbox. Each public function assembles a body and hands it to page, which adds
 * the shared head and styles and returns the complete document as a string. Nothing is stored
 * between calls. The consent form carries the request's own values in hidden inputs, so they come
 * back with the post.
 */
#include "quillmoth/backend/consent_page.hpp"

#include "quillmoth/backend/http_util.hpp"

namespace quillmoth::backend {
namespace {

// Escapes the title but inserts body as it stands, because body is markup. Whoever builds a body
// must therefore pass any outside text through html_escape first.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           html_escape(title) +
           "</title><style>"
           "body{font-family:system-ui,sans-serif;background:#f4f4f5;margin:0;display:flex;"
           "justify-content:center;padding:48px 16px;color:#18181b}"
           "main{background:#fff;border-radius:12px;padding:32px;max-width:28rem;width:100%;"
           "box-shadow:0 1px 3px rgba(0,0,0,.12)}"
           "h1{font-size:1.25rem;margin:0 0 8px}p{color:#52525b}label{display:block;margin:12px 0 "
           "4px}"
           "input{width:100%;box-sizing:border-box;padding:8px;border:1px solid "
           "#d4d4d8;border-radius:6px}"
           "button{margin-top:16px;width:100%;padding:10px;border:0;border-radius:6px;background:#"
           "18181b;"
           "color:#fff;font-size:1rem;cursor:pointer}"
           "</style></head><body><main>" +
           body + "</main></body></html>";
}

// These field names are what the browser posts along with the form, so the handler of that post
// has to read the same names. Each value sits inside a double-quoted attribute and is escaped for
// that reason.
std::string hidden_fields(const ConsentRequest& request) {
    return "<input type=\"hidden\" name=\"redirect_to\" value=\"" +
           html_escape(request.redirect_to) +
           "\"><input type=\"hidden\" name=\"code_challenge\" value=\"" +
           html_escape(request.code_challenge) +
           "\"><input type=\"hidden\" name=\"code_challenge_method\" value=\"" +
           html_escape(request.code_challenge_method) + "\">";
}

}  // namespace

// The only request data in this page comes through hidden_fields; the rest is fixed text. The
// script ties the button label to the name input: typing "Ada" shows "Continue as Ada", and a
// blank name falls back to the e-mail value. It finds its elements by id, so the ids "name",
// "email" and "continue" must stay in step with the markup. The script also has to follow the
// form, since it looks the elements up as soon as it runs.
std::string consent_page(const ConsentRequest& request) {
    const std::string body =
        "<h1>Sign in with Google</h1><p>Local sign-in of the Quillmoth backend. The first sign-in "
        "with an e-mail address makes its Google identity with the password given here; later "
        "sign-ins need the same password.</p>"
        "<form method=\"post\" action=\"/auth/v1/authorize/consent\" id=\"sign-in\">" +
        hidden_fields(request) +
        "<label for=\"name\">Name</label><input id=\"name\" name=\"name\" value=\"Quillmoth "
        "Artist\" autocomplete=\"name\"><label for=\"email\">E-mail</label><input id=\"email\" "
        "name=\"email\" type=\"email\" required value=\"artist@example.com\" "
        "autocomplete=\"email\"><label for=\"password\">Password</label><input id=\"password\" "
        "name=\"password\" type=\"password\" required minlength=\"6\" "
        "autocomplete=\"current-password\">"
        "<button type=\"submit\" id=\"continue\">Continue as Quillmoth Artist</button></form>"
        "<script>const n=document.getElementById('name'),b=document.getElementById('continue');"
        "n.addEventListener('input',()=>{b.textContent='Continue as '+(n.value.trim()||"
        "document.getElementById('email').value)});</script>";
    return page("Sign in - Quillmoth", body);
}

// Takes message as plain text, so markup inside it is shown literally and callers should not
// escape it beforehand.
std::string consent_error_page(const std::string& message) {
    return page("Sign-in failed - Quillmoth",
                "<h1>Sign-in failed</h1><p>" + html_escape(message) + "</p>");
}

std::string confirmed_page() {
    return page("E-mail confirmed - Quillmoth",
                "<h1>E-mail confirmed</h1><p>Your e-mail address is confirmed. You can sign in to "
                "Quillmoth now.</p>");
}

// Keeps the order of entries as given, and an empty list produces a short notice instead of a
// blank page.
std::string mailbox_page(const std::vector<MailboxEntry>& entries) {
    std::string body = "<h1>Local mailbox</h1>";
    if (entries.empty()) body += "<p>No messages yet.</p>";
    for (const MailboxEntry& entry : entries) {
        // The link is escaped twice over because it appears both as the href value and as the
        // visible text.
        body += "<p><strong>" + html_escape(entry.subject) + "</strong> to " +
                html_escape(entry.recipient) + " at " + html_escape(entry.created_at) +
                "<br><a href=\"" + html_escape(entry.link) + "\">" + html_escape(entry.link) +
                "</a></p>";
    }
    return page("Mailbox - Quillmoth", body);
}

}  // namespace quillmoth::backend
