// The certificates read by readTrustFile, set on a curl transfer (curl keeps its own copy).
#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

inline CURLcode setTrust(CURL* easy, const std::string& pem) {
  curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
  return curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

}  // namespace platform
