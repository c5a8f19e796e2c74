// The maker's contact data and web addresses, in one place. The addresses are
// placeholders under the reserved ".example" domain until the real ones are
// known; nothing else in the program spells them out.
#pragma once

namespace HexAddresses {

// Bug reports (Help > Bug report).
inline const char *const SupportEmail = "support@corvane.example";

// Catalogue pages (Help > Catalogue).
inline const char *const CataloguePositioning = "https://www.corvane.example/catalogue/positioning";
inline const char *const CatalogueMotion = "https://www.corvane.example/catalogue/motion";

// About dialog: contact block, web site and social pages.
inline const char *const ContactEmail = "contact@corvane.example";
inline const char *const WebSite = "https://www.corvane.example";
inline const char *const WebSiteHost = "www.corvane.example";
inline const char *const PostalAddress = "1 Example Street\n00000 Exampletown\nExampleland";
inline const char *const Telephone = "+00 0 00 00 00 00";
inline const char *const Twitter = "https://twitter.example/corvane";
inline const char *const Instagram = "https://instagram.example/corvane";
inline const char *const LinkedIn = "https://linkedin.example/company/corvane";
inline const char *const YouTube = "https://youtube.example/corvane";
inline const char *const Pinterest = "https://pinterest.example/corvane";

// Rights notice; %1 is the present year. Not translated: the closing
// sentence that follows it is.
inline const char *const RightsNotice = "\u00a9 2005-%1 Corvane.";

} // namespace HexAddresses
