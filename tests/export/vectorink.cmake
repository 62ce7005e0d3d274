# Textures are made in a compatibility-profile pbuffer context (platform/gl); Qt paints on the
# offscreen platform without a GUI application.
qel_add_deliverable_tests(vectorink LINKS vectorink glyphcore qelglcontext)
