qel_add_deliverable_tests(structbase LINKS structbase)

# The structure database stands on mmdb2 alone, so tools can link it without the dictionary.
if(TARGET structbase)
  add_test(NAME structbase_links_mmdb2_alone
           COMMAND sh -c "n=$(readelf -d \"$0\") && echo \"$n\" | grep -q 'NEEDED.*libmmdb2' && ! echo \"$n\" | grep -q chainsmith"
                   $<TARGET_FILE:structbase>)
endif()
