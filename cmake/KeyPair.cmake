# Writes KeyPair.h to the build tree, with the public key's text and the private key's PEM as constants. The pair is that of
# the deployment (ZENTRAVOX_PRIVATE_KEY). Without one, a pair for development is generated and stored in the build tree.
set(ZENTRAVOX_PRIVATE_KEY "" CACHE FILEPATH "PEM file (PKCS #8, RSA-1024) of the deployment's private key")

set(KEY_PAIR_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
set(key_pair_header ${KEY_PAIR_INCLUDE_DIR}/KeyPair.h)
set(development_key ${KEY_PAIR_INCLUDE_DIR}/DevelopmentKey.pem)
find_program(OPENSSL_COMMAND openssl REQUIRED)

# Restrict access to the folder before the private key is written.
file(MAKE_DIRECTORY ${KEY_PAIR_INCLUDE_DIR})
file(CHMOD ${KEY_PAIR_INCLUDE_DIR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

if(ZENTRAVOX_PRIVATE_KEY)
    set(private_key_file "${ZENTRAVOX_PRIVATE_KEY}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${private_key_file}")
else()
    set(private_key_file "${development_key}")
    if(NOT EXISTS "${private_key_file}")
        # Write to another name first, so that an interrupted configure step doesn't leave an incomplete key.
        execute_process(
            COMMAND ${OPENSSL_COMMAND} genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024
                -out "${private_key_file}.new"
            OUTPUT_QUIET ERROR_VARIABLE output RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "generating the development key pair failed: ${output}")
        endif()
        file(RENAME "${private_key_file}.new" "${private_key_file}")
        file(CHMOD "${private_key_file}" PERMISSIONS OWNER_READ OWNER_WRITE)
    endif()
endif()

if(NOT EXISTS "${private_key_file}")
    message(FATAL_ERROR "ZENTRAVOX_PRIVATE_KEY: file not found: ${private_key_file}")
endif()
file(READ "${private_key_file}" private_key)
string(STRIP "${private_key}" private_key)
string(REGEX REPLACE "[^\n]" "" line_ends "${private_key}")
string(LENGTH "${line_ends}\n" private_key_line_count)
if(NOT private_key MATCHES "^-----BEGIN PRIVATE KEY-----\n" OR NOT private_key_line_count EQUAL 16)
    message(FATAL_ERROR "${private_key_file}: expected an RSA-1024 private key as PKCS #8 PEM, which begins with "
        "\"-----BEGIN PRIVATE KEY-----\" and has 16 lines; the file has ${private_key_line_count} lines")
endif()
execute_process(
    COMMAND ${OPENSSL_COMMAND} rsa -in "${private_key_file}" -pubout
    OUTPUT_VARIABLE public_key ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${private_key_file}: not an RSA private key: ${output}")
endif()
string(REPLACE "\r\n" "\n" public_key "${public_key}")
string(REGEX REPLACE "-----[A-Z ]+-----\n?" "" public_key "${public_key}")
string(STRIP "${public_key}" public_key)
string(LENGTH "${public_key}" public_key_length)
if(NOT public_key_length EQUAL 219)
    message(FATAL_ERROR "${private_key_file}: expected an RSA-1024 key, whose public key has 219 characters; got "
        "${public_key_length} characters")
endif()

file(CONFIGURE OUTPUT ${key_pair_header} @ONLY CONTENT [=[
#pragma once

namespace KeyPair {
inline constexpr char kPublicKeyText[] = R"KEY(@public_key@)KEY";
inline constexpr char kPrivateKeyPem[] = R"KEY(@private_key@
)KEY";
} // namespace KeyPair
]=])
file(CHMOD ${key_pair_header} PERMISSIONS OWNER_READ OWNER_WRITE)
