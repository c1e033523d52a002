// The one translation unit that compiles the out-of-line code of Asio, its TLS layer and Beast; every other file
// sees only the declarations (BOOST_ASIO_SEPARATE_COMPILATION is a global definition).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
// Beast's out-of-line code (HTTP parser, websocket, its deflate), once for the whole program.
#include <boost/beast/src.hpp>
