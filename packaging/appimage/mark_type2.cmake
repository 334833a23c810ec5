# Writes the type-2 AppImage mark ("AI", 0x02) at byte 8 of the ELF file FILE.
file(READ ${FILE} head LIMIT 8 HEX)
if(NOT head MATCHES "^7f454c46")
  message(FATAL_ERROR "${FILE} is no ELF file")
endif()
execute_process(COMMAND sh -c "printf 'AI\\002' | dd of='${FILE}' bs=1 seek=8 conv=notrunc status=none"
                COMMAND_ERROR_IS_FATAL ANY)
